#pragma once

// The frame statistics on screen, over everything, shown and hidden with F3.

#include <functional>
#include <string>

#include "engine/core/Component.h"

namespace engine {
class Text;
}

namespace tiptoe {

class StatsOverlay : public engine::Behaviour {
public:
    // Builds the overlay's canvas and label, hidden, kept across scene loads; `line` gives the
    // text to show.
    static StatsOverlay* Create(std::function<std::string()> line);
    bool IsShown() const;
    void Update() override;

private:
    std::function<std::string()> line_;
    engine::Text* label_ = nullptr;
};

}  // namespace tiptoe
