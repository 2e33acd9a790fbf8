#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class LivePanel;

// The lives display: one icon per possible life, made once when the panel is created, the first
// ones lit for the lives the player has left.
class LivesPanel : public engine::Behaviour {
public:
    engine::Ref<LivePanel> livePanelTemplate;
    std::vector<engine::Ref<LivePanel>> livePanels;

    // Every icon gets a call, lit or not, on every change.
    void UpdateLivesCount(int count);

    void Reflect(engine::FieldVisitor& v) override;
    // Makes the icons, registers under "OnLivesCountChanged", shows the lives of a loaded level.
    void Awake() override;
};

}  // namespace game
