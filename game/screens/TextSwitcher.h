#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
}

namespace game {

// A label that cycles through a list of texts, one step per Switch(); it shows the first text
// when it is created.
class TextSwitcher : public engine::Behaviour {
public:
    engine::Ref<engine::Text> text;
    std::vector<std::string> textList;
    int index = 0;  // position of the next text

    // Shows textList[index] and moves on, back to the first after the last. An empty list shows
    // nothing (there is nothing to cycle through).
    void Switch();

    void Reflect(engine::FieldVisitor& v) override;
    void Awake() override { Switch(); }
};

}  // namespace game
