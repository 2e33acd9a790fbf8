#pragma once

#include <vector>

#include "engine/core/Ref.h"
#include "engine/ui/Button.h"

namespace engine {
class Graphic;
}

namespace game {

// A button that tints every graphic it is made of (its icon, its label, its price), not only its
// background, and can be frozen in its disabled look (an unlock button the player cannot afford
// yet) whatever the pointer does to it.
class ExtendedButton : public engine::Button {
public:
    std::vector<engine::Ref<engine::Graphic>> allGraphic;
    bool doTransition = true;

    // Shows the disabled look and freezes it there.
    void SetTurnedOffColor();
    // Lifts the freeze and shows the look of the button's current state at once.
    void SetNormalColor();
    // Cross-fades every graphic of allGraphic to the colour (alpha too), on unscaled time.
    void DoGraphicTransition(const engine::Color& targetColor, bool instant);
    // allGraphic = every graphic on the button's object and its active children, except the
    // button's own target graphic.
    void OverrideGraphic();

    void Reflect(engine::FieldVisitor& v) override;
    void Awake() override;

protected:
    void DoStateTransition(SelectionState state, bool instant) override;
};

}  // namespace game
