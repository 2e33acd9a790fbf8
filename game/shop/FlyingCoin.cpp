/*
 * Flies one coin sprite in two stages: a short burst in a random direction, then a bent path to
 * the target while the scale changes. StartFly stores the callback and starts the Fly routine,
 * which ends in Land. Switching the coin off also leads to Land, and flying_ makes sure that each
 * flight is reported once.
 */
#include "game/shop/FlyingCoin.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

namespace game {

TIPTOE_COMPONENT(FlyingCoin);

namespace {
float Clamp01(float v) {
    return std::clamp(v, 0.f, 1.f);
}
float RandomIn(const engine::Vector2& range) {
    return engine::Random::Range(range.x, range.y);
}
// Dividing by a length near zero would give unusable numbers, so very short vectors yield the
// fallback.
engine::Vector3 NormalizedOr(const engine::Vector3& v, const engine::Vector3& fallback) {
    const float length = glm::length(v);
    return length > 1e-6f ? v / length : fallback;
}
}  // namespace

void FlyingCoin::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("moveCurve", moveCurve);
    v("offsetCurve", offsetCurve);
    v("maxOffsetRange", maxOffsetRange);
    v("scaleCurve", scaleCurve);
    v("radiusCurve", radiusCurve);
    v("maxScaleRange", maxScaleRange);
    v("startRadiusRange", startRadiusRange);
    v("radiusTimePart", radiusTimePart);
}

void FlyingCoin::Awake() {
    restScale_ = GetTransform()->LocalScale();
}

void FlyingCoin::StartFly(float time, engine::Transform* from, engine::Transform* to,
                          std::function<void()> onFinish) {
    const engine::Vector3 start = from ? from->Position() : GetTransform()->Position();
    // Without a target the coin ends where it began; the direction is then zero and Fly falls back
    // to straight up.
    const engine::Vector3 end = to ? to->Position() : start;
    onFinish_ = std::move(onFinish);
    flying_ = true;
    // A finished flight leaves the coin enlarged. With maxScaleRange {1, 2}, a reused coin left at
    // double size could end its next flight at four times its size.
    GetTransform()->SetLocalScale(restScale_);
    StartRoutine(Fly(time, start, end));
}

engine::Routine FlyingCoin::Fly(float time, engine::Vector3 start, engine::Vector3 end) {
    engine::Transform* self = GetTransform();
    auto* rect = GetComponent<engine::RectTransform>();
    // The coin must stand at the start before its anchored position is read below, as the burst is
    // measured from there.
    self->SetPosition(start);
    const engine::Vector3 dir = NormalizedOr(end - start, {0, 1, 0});
    engine::Vector3 side = NormalizedOr(glm::cross(self->Forward(), dir), {1, 0, 0});
    float timer = 0;
    // With a time of 0.75 and a part of 0.2 the burst takes 0.15 s and the flight the other 0.6 s.
    // A part of 0 skips the burst loop, and with it the division by burstTime.
    const float burstTime = time * radiusTimePart;
    const float radius = RandomIn(startRadiusRange);
    const engine::Vector2 burstFrom = rect ? rect->AnchoredPosition() : engine::Vector2{0, 0};
    const float a = engine::Random::Range(-1.f, 1.f), b = engine::Random::Range(-1.f, 1.f);
    const engine::Vector3 v = self->InverseTransformDirection({a, b, 0});
    const engine::Vector2 burstTo = burstFrom + engine::Vector2{v.x, v.y} * radius;

    while (timer < burstTime) {
        timer += engine::Time::UnscaledDeltaTime();
        // Without a RectTransform the coin waits at its start for the length of the burst.
        if (rect)
            rect->SetAnchoredPosition(
                glm::mix(burstFrom, burstTo, Clamp01(radiusCurve.Evaluate(timer / burstTime))));
        co_await engine::NextFrame();
    }

    // The flight bends away from where the burst went.
    const engine::Vector3 p = self->Position();
    const engine::Vector3 q{burstTo.x, burstTo.y, 0};
    const engine::Vector3 c = q - glm::dot(q - p, side) * side;
    side = NormalizedOr(p - c, side);
    float offset = RandomIn(maxOffsetRange);
    offset = glm::dot(p - start, side) > 0 ? 1.f : -std::abs(offset);
    const engine::Vector3 flightStart = p;
    const engine::Vector3 startScale = self->LocalScale();
    const engine::Vector3 endScale = startScale * RandomIn(maxScaleRange);
    timer = 0;
    const float flightTime = time - burstTime;

    // When the burst takes up the whole time, flightTime is 0 or less and the coin lands at once.
    while (timer < flightTime) {
        timer += engine::Time::UnscaledDeltaTime();
        const float t = timer / flightTime;
        // The last step can push t past 1. Clamping the curve's value keeps the coin from
        // overshooting the end, but the sideways part is not clamped: the coin meets the target
        // only if offsetCurve ends at 0.
        self->SetPosition(glm::mix(flightStart, end, Clamp01(moveCurve.Evaluate(t))) +
                          side * offset * offsetCurve.Evaluate(t));
        self->SetLocalScale(glm::mix(startScale, endScale, Clamp01(scaleCurve.Evaluate(t))));
        co_await engine::NextFrame();
    }
    Land();
}

void FlyingCoin::Land() {
    // The callback may switch this coin off, which calls Land again through OnDisable. The flag is
    // cleared and the callback moved out before it runs, so that second call returns here.
    if (!flying_) return;
    flying_ = false;
    auto finish = std::move(onFinish_);
    onFinish_ = nullptr;
    if (finish) finish();
    OnFinishFly.Invoke(this);
}

void FlyingCoin::OnDisable() {
    Land();
}

}  // namespace game
