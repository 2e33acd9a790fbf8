#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Delegate.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "game/core/AnimationCurve.h"

namespace engine {
class Transform;
}

namespace game {

// A coin sprite of the interface that bursts out around its start and then flies on a curved
// path to a target (the balance display), on real (unscaled) time, so it also flies over the
// paused game behind the shop. Positions are read once when the flight starts; a
// moving target is not followed.
class FlyingCoin : public engine::Behaviour {
public:
    AnimationCurve moveCurve;
    AnimationCurve offsetCurve;
    engine::Vector2 maxOffsetRange{-2, 2};
    AnimationCurve scaleCurve;
    AnimationCurve radiusCurve;
    engine::Vector2 maxScaleRange{1, 2};
    engine::Vector2 startRadiusRange{1, 2};
    float radiusTimePart = 0.2f;
    engine::CallbackList<FlyingCoin*> OnFinishFly;

    void StartFly(float time, engine::Transform* from, engine::Transform* to,
                  std::function<void()> onFinish);
    bool IsFlying() const { return flying_; }

    void Reflect(engine::FieldVisitor& v) override;
    // A coin switched off mid-flight still lands: its award must not be lost with it.
    void OnDisable() override;
    void Awake() override;

private:
    engine::Routine Fly(float time, engine::Vector3 start, engine::Vector3 end);
    void Land();

    bool flying_ = false;
    engine::Vector3 restScale_{1, 1, 1};  // every flight starts from it: copies are reused
    std::function<void()> onFinish_;
};

}  // namespace game
