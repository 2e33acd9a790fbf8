/*
 * Turns the distance a character was moved into animator input and runs the timed effects of a
 * hit. LateUpdate stores the planar step of the frame in velocity_, and the next Update reads it
 * through TimeScaledVelocity. Hit starts KnockDown and, for a falling hit, FallingDown; each
 * coroutine sets its own flag or locks, waits, and undoes exactly what it set. MoveSpeed and
 * RotationSpeed follow isKnockDown_, so movers reading them slow down without the stored speeds
 * changing.
 */
#include "game/player/Character.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/player/Holder.h"

namespace game {

TIPTOE_COMPONENT(Character);

void Character::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("controlType", controlType);
    v("moveSpeed", moveSpeed);
    v("rotationSpeed", rotationSpeed);
    v("knockDownMult", knockDownMult);
    v("moveAccuracy", moveAccuracy);
    v("knockDownTime", knockDownTime);
    v("lastPos", lastPos);
    v("onKnockDown", onKnockDown);
    v("onOutFromKnockDown", onOutFromKnockDown);
}

void Character::Awake() {
    animator_ = GetComponentInChildren<engine::Animator>();
    holder_ = GetComponentInChildren<Holder>();
}

// Measured from where the character stands once placed, so its first frame shows no leap from
// the world's origin.
void Character::Start() {
    lastPos = GetTransform()->Position();
}

Holder* Character::GetHolder() const {
    return holder_.Get();
}
engine::Animator* Character::GetAnimator() const {
    return animator_.Get();
}

engine::Vector3 Character::TimeScaledVelocity() const {
    // While time is stopped, velocity_ can still hold an earlier step, so it is not used here.
    if (engine::math::Approximately(engine::Time::TimeScale(), 0)) return {0, 0, 0};
    float dt = engine::Time::DeltaTime();
    // The first frame of a runtime has no duration yet; nothing has moved in it either.
    if (dt <= 0) return {0, 0, 0};
    // A step of 0.1 units in a 0.02 s frame gives 5 units per second.
    return velocity_ / dt;
}

float Character::MoveSpeed() const {
    return moveSpeed * (isKnockDown_ ? knockDownMult : 1.f);
}
float Character::RotationSpeed() const {
    return rotationSpeed * (isKnockDown_ ? knockDownMult : 1.f);
}

// With the default values, a knocked-down walk at 5 * 0.25 = 1.25 units per second sets
// "MoveSpeed" to 1.25 / 5 = 0.25.
void Character::Update() {
    engine::Animator* animator = GetAnimator();
    if (!animator) return;
    float m = engine::math::Magnitude(TimeScaledVelocity());
    animator->SetBool("Move", m > moveAccuracy);
    // The walk animation follows the unscaled speed, so a knocked-down walk looks slowed.
    animator->SetFloat("MoveSpeed", moveSpeed != 0 ? m / moveSpeed : 0.f);
}

void Character::LateUpdate() {
    engine::Vector3 position = GetTransform()->Position();
    velocity_ = position - lastPos;
    // Height is dropped so that falling or stepping down does not count as walking.
    velocity_.y = 0;
    lastPos = position;
}

void Character::Hit() {
    Hit(false);
}

void Character::Hit(bool fallDown) {
    // A hit during the knock-down is dropped whole: no event, no trigger, and no longer wait.
    if (isKnockDown_) return;
    StartRoutine(KnockDown());
    if (Holder* holder = GetHolder()) holder->PerformRelease(false);
    if (fallDown) {
        if (engine::Animator* animator = GetAnimator()) animator->SetTrigger("Fall");
        StartRoutine(FallingDown());
    }
    onHit.Invoke();
}

engine::Routine Character::KnockDown() {
    isKnockDown_ = true;
    onKnockDown.Invoke();
    if (Holder* holder = GetHolder()) holder->IsCanHold().Disallow(this);
    co_await engine::Seconds(knockDownTime);
    // Cleared before the event, so listeners already see normal speeds and IsKnockDown() false.
    isKnockDown_ = false;
    onOutFromKnockDown.Invoke();
    if (Holder* holder = GetHolder()) holder->IsCanHold().Allow(this);
}

// If the clip lasts 3 s and the knock-down 2 s, the locks outlive it by 1 s. A falling hit in that
// second adds a second request to each lock, and movement returns only after both are taken back.
engine::Routine Character::FallingDown() {
    IsCanMove.Disallow(this);
    IsCanRotate.Disallow(this);
    // Without the clip the length is 0, so the locks are held for a zero-second wait only.
    co_await engine::Seconds(GetAnimationLength(GetAnimator(), "FallFlat"));
    IsCanMove.Allow(this);
    IsCanRotate.Allow(this);
}

float Character::GetAnimationLength(engine::Animator* animator, const std::string& name) {
    if (animator && animator->runtimeAnimatorController) {
        for (const auto& clip : animator->runtimeAnimatorController->animationClips())
            if (clip && clip->GetName() == name) return clip->length;
    }
    engine::Log::Error("Cant find animation called " + name);
    return 0;
}

}  // namespace game
