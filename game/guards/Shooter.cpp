/*
 * Runs a shot as two timed routines joined by an animation event. Shoot raises isShooting_ and
 * starts Aiming, but the end of Aiming fires nothing: the receiver's "Fire" event calls Fire,
 * which clears the flag and starts Reloading. The two flags together keep a second shot from
 * starting.
 */
#include "game/guards/Shooter.h"

#include "engine/anim/Animator.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/core/Vector2Extentions.h"
#include "game/guards/Gun.h"
#include "game/player/AnimatorEventReceiver.h"
#include "game/player/Character.h"

namespace game {

namespace math = engine::math;

void Shooter::Shoot(Character* victim) {
    if (isShooting_ || isReloading_) return;
    if (!victim) return;  // nobody to aim at
    // The lock is taken under this shooter as key, and Fire must release it with the same key.
    if (character) character->IsCanRotate.Disallow(this);
    victim_ = victim;
    isShooting_ = true;
    StartRoutine(Aiming(victim_));
}

void Shooter::Fire() {
    if (!isShooting_) return;
    if (gun) gun->Fire();
    isShooting_ = false;
    if (character) character->IsCanRotate.Allow(this);
    if (animator) animator->SetBool("Reloading", true);
    StartRoutine(Reloading());
}

Character* Shooter::Victim() const {
    return victim_.Get();
}

engine::Routine Shooter::Aiming(engine::Ref<Character> victim) {
    if (animator) animator->SetBool("Aiming", true);
    engine::Transform* guard = GetTransform();
    const engine::Quaternion startRotation = guard->Rotation();
    float timer = 0;
    // An aimingTime of 0 skips the loop, so the division by it below is not reached.
    while (timer < aimingTime) {
        timer += engine::Time::DeltaTime();
        if (victim) {
            // The direction is taken afresh each frame, so the turn follows a moving victim.
            // Blending from startRotation rather than the current rotation lets the curve alone
            // set the progress: with aimingTime 1 and frames of 0.25 s it is read at 0.25, 0.5,
            // 0.75 and 1.
            const engine::Vector3 dir =
                Vector2Extentions::ToZeroY(victim->GetTransform()->Position()) -
                Vector2Extentions::ToZeroY(guard->Position());
            // Standing on the victim's spot gives no direction to turn to.
            if (dir != engine::Vector3{0, 0, 0})
                guard->SetRotation(math::Lerp(startRotation, math::LookRotation(dir, math::Up()),
                                              aimingCurve.Evaluate(timer / aimingTime)));
        }
        co_await engine::NextFrame();
    }
    if (animator) animator->SetBool("Aiming", false);
}

engine::Routine Shooter::Reloading() {
    isReloading_ = true;
    co_await engine::Seconds(reloadTime);
    isReloading_ = false;
    if (animator) animator->SetBool("Reloading", false);
}

void Shooter::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("character", character);
    v("animator", animator);
    v("receiver", receiver);
    v("gun", gun);
    v("aimingTime", aimingTime);
    v("aimingCurve", aimingCurve);
    v("reloadTime", reloadTime);
}

void Shooter::Awake() {
    if (animator) animator->SetBool("Rifle", true);
    if (receiver) receiver->AddListener("Fire", engine::Delegate<void()>(this, &Shooter::Fire));
}

void Shooter::Start() {
    if (gun) gun->Init(this);
}

TIPTOE_COMPONENT(Shooter);
TIPTOE_REQUIRED_REFERENCES(Shooter, "character", "animator", "receiver", "gun");

}  // namespace game
