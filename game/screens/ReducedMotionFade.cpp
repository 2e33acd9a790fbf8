/*
 * Ramps one amount towards the wanted state while reduced motion is on, and uses it for both
 * opacity and position.
 */
#include "game/screens/ReducedMotionFade.h"

#include <algorithm>

#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/core/PlayerSettings.h"

namespace game {

TIPTOE_COMPONENT(ReducedMotionFade);

void ReducedMotionFade::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("target", target);
    v("group", group);
    v("fadeTime", fadeTime);
    v("shownY", shownY);
    v("hiddenY", hiddenY);
}

void ReducedMotionFade::LateUpdate() {
    if (!target || !group) return;
    if (!PlayerSettings::ReducedMotion()) {
        group->alpha = 1;
        // Kept at the end value, so turning reduced motion on later starts no stray fade.
        amount_ = shown_ ? 1.f : 0.f;
        return;
    }
    const float step = fadeTime > 0 ? engine::Time::UnscaledDeltaTime() / fadeTime : 1.f;
    amount_ = std::clamp(amount_ + (shown_ ? step : -step), 0.f, 1.f);
    group->alpha = amount_;
    // The target stays at shownY until the fade-out reaches 0; moving it sooner would cut the fade
    // short.
    target->SetAnchoredPosition({target->AnchoredPosition().x, amount_ > 0 ? shownY : hiddenY});
}

}  // namespace game
