#include "game/guards/CameraShaker.h"

#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"
#include "game/core/PlayerSettings.h"

namespace game {

void CameraShaker::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("duration", duration);
    v("strength", strength);
    v("vibrato", vibrato);
    v("randomness", randomness);
    v("snapping", snapping);
    v("onStart", onStart);
    v("onComplete", onComplete);
}

void CameraShaker::Shake() {
    if (PlayerSettings::ReducedMotion()) {
        // No shake for players who asked for calm screens; whoever waits for it still hears it.
        onStart.Invoke();
        onComplete.Invoke();
        return;
    }
    auto tween = engine::Tween::ShakePosition(GetTransform(), duration, {strength, 0, strength},
                                              vibrato, randomness, snapping, true);
    if (!tween) return;
    // The tween may outlive this component (a rig destroyed mid-shake): check it still exists.
    engine::Ref<CameraShaker> self(this);
    tween->OnStart([self] {
        if (CameraShaker* s = self.Get()) s->onStart.Invoke();
    });
    tween->OnComplete([self] {
        if (CameraShaker* s = self.Get()) s->onComplete.Invoke();
    });
}

TIPTOE_COMPONENT(CameraShaker);

}  // namespace game
