#include "game/screens/OptionsPanel.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/Reaction.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/core/PlayerSettings.h"

namespace game {

TIPTOE_COMPONENT(OptionsPanel);
TIPTOE_METHOD(OptionsPanel, Switch);

void OptionsPanel::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("anim", anim);
    v("sheet", sheet);
    v("fade", fade);
    v("fadeTime", fadeTime);
    v("hiddenY", hiddenY);
    v("IsShowing", IsShowing);
}

void OptionsPanel::LateUpdate() {
    if (!sheet || !fade) return;
    if (!PlayerSettings::ReducedMotion()) {
        fade->alpha = 1;
        shown_ = IsShowing ? 1.f : 0.f;
        return;
    }
    const float step = fadeTime > 0 ? engine::Time::UnscaledDeltaTime() / fadeTime : 1.f;
    shown_ = std::clamp(shown_ + (IsShowing ? step : -step), 0.f, 1.f);
    fade->alpha = shown_;
    sheet->SetAnchoredPosition({sheet->AnchoredPosition().x, shown_ > 0 ? 0.f : hiddenY});
}

void OptionsPanel::Switch() {
    if (anim) {
        // A trigger left over from a quick double tap would replay the old animation afterwards.
        anim->ResetTrigger(IsShowing ? "Show" : "Hide");
        anim->SetTrigger(IsShowing ? "Hide" : "Show");
    }
    IsShowing = !IsShowing;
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
