#include "game/screens/OptionsPanel.h"

#include "engine/anim/Animator.h"
#include "engine/core/Reaction.h"
#include "engine/core/Reflection.h"
#include "game/screens/ReducedMotionFade.h"

namespace game {

TIPTOE_COMPONENT(OptionsPanel);
TIPTOE_METHOD(OptionsPanel, Switch);

void OptionsPanel::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("anim", anim);
    v("fade", fade);
    v("IsShowing", IsShowing);
}

void OptionsPanel::Switch() {
    if (anim) {
        // A trigger left over from a quick double tap would replay the old animation afterwards.
        anim->ResetTrigger(IsShowing ? "Show" : "Hide");
        anim->SetTrigger(IsShowing ? "Hide" : "Show");
    }
    IsShowing = !IsShowing;
    if (fade) fade->SetShown(IsShowing);
    pause_.Hold(IsShowing);
}

void OptionsPanel::OnEnable() {
    pause_.Hold(IsShowing);
}

// A switched-off panel is not on screen: it holds nothing.
void OptionsPanel::OnDisable() {
    pause_.Hold(false);
}

}  // namespace game
