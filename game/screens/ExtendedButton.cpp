#include "game/screens/ExtendedButton.h"

#include "engine/core/Reaction.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"

namespace game {

TIPTOE_COMPONENT(ExtendedButton);
TIPTOE_METHOD(ExtendedButton, SetTurnedOffColor);
TIPTOE_METHOD(ExtendedButton, SetNormalColor);

void ExtendedButton::Reflect(engine::FieldVisitor& v) {
    Button::Reflect(v);
    v("allGraphic", allGraphic);
    v("doTransition", doTransition);
}

void ExtendedButton::Awake() {
    Button::Awake();
    OverrideGraphic();
}

void ExtendedButton::OverrideGraphic() {
    allGraphic.clear();
    for (engine::Graphic* g : GetSceneObject()->GetComponentsInChildren<engine::Graphic>(false))
        if (g != targetGraphic.Get()) allGraphic.push_back(g);
}

void ExtendedButton::DoStateTransition(SelectionState state, bool instant) {
    if (!doTransition) return;
    Button::DoStateTransition(state, instant);
    // The selected look of the other graphics is their own colour, untinted.
    const engine::Color tint =
        state == SelectionState::Selected ? engine::Color::White() : StateColor(state);
    if (GetSceneObject()->ActiveInHierarchy() && transition == Transition::ColorTint)
        DoGraphicTransition(tint * colors.colorMultiplier, instant);
}

void ExtendedButton::DoGraphicTransition(const engine::Color& targetColor, bool instant) {
    for (auto& g : allGraphic)
        if (g) g->CrossFadeColor(targetColor, instant ? 0 : colors.fadeDuration, true, true);
}

void ExtendedButton::SetTurnedOffColor() {
    DoStateTransition(SelectionState::Disabled, false);
    doTransition = false;
}

// Restores the look at once rather than waiting for the next pointer change, so a button that
// becomes affordable does not stay grey until it is touched.
void ExtendedButton::SetNormalColor() {
    doTransition = true;
    DoStateTransition(CurrentState(), false);
}

}  // namespace game
