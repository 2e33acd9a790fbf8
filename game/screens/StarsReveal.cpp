/*
 * Drives all the stars from one clock, time_, which OnEnable resets and Update advances until the
 * last star is in place. Progress turns the clock into a share from 0 to 1 by child index, and
 * Apply turns that share into size and opacity.
 */
#include "game/screens/StarsReveal.h"

#include <algorithm>

#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/CanvasGroup.h"
#include "game/core/PlayerSettings.h"

namespace game {

TIPTOE_COMPONENT(StarsReveal);

void StarsReveal::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("delay", delay);
    v("interval", interval);
    v("duration", duration);
    v("overshoot", overshoot);
}

void StarsReveal::OnEnable() {
    time_ = 0;
    Apply();
}

// Leaves the stars whole, so that the card shown without this component looks right.
void StarsReveal::OnDisable() {
    // One interval more than the last star needs: three stars with the default times finish at
    // 0.88, and this sets 1.06.
    time_ = delay + interval * GetTransform()->ChildCount() + duration;
    Apply();
}

bool StarsReveal::IsDone() const {
    const int count = GetTransform()->ChildCount();
    // The last child starts last, so once it has arrived the others have too.
    return count == 0 || Progress(count - 1) >= 1;
}

float StarsReveal::Progress(int i) const {
    if (duration <= 0) return time_ >= delay + interval * i ? 1.f : 0.f;
    // With the default times, star 2 starts at 0.2 + 0.36 = 0.56, so at 0.72 it is half way.
    return std::clamp((time_ - delay - interval * i) / duration, 0.f, 1.f);
}

void StarsReveal::Update() {
    if (IsDone()) return;
    time_ += engine::Time::UnscaledDeltaTime();
    Apply();
}

void StarsReveal::Apply() {
    const bool still = PlayerSettings::ReducedMotion();
    engine::Transform* self = GetTransform();
    for (int i = 0; i < self->ChildCount(); ++i) {
        engine::Transform* star = self->GetChild(i);
        auto* group = star->GetComponent<engine::CanvasGroup>();
        if (!group) group = star->GetSceneObject()->AddComponent<engine::CanvasGroup>();
        const float p = Progress(i);
        float size = 1;
        if (still) {
            group->alpha = p;
        } else {
            // Up to the overshoot in the first 60 %, back to its size in the rest; visible at once.
            group->alpha = p > 0 ? 1.f : 0.f;
            // With overshoot 1.25, p = 0.3 gives 0.625, p = 0.6 gives 1.25 and p = 0.8 gives
            // 1.125.
            size =
                p < 0.6f ? overshoot * p / 0.6f : overshoot + (1 - overshoot) * (p - 0.6f) / 0.4f;
        }
        star->SetLocalScale({size, size, 1});
    }
}

}  // namespace game
