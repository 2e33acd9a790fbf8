#pragma once

// A guard that shoots: Shoot turns it towards the victim while the aiming animation plays
// (its own turning is locked meanwhile), the fire animation's event "Fire" makes the gun
// launch a bullet, and the shooter then reloads for reloadTime seconds. A Shoot while aiming
// or reloading is ignored.

namespace engine {
class Animator;
}

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "game/core/AnimationCurve.h"

namespace game {

class AnimatorEventReceiver;
class Character;
class Gun;

class Shooter : public engine::Behaviour {
public:
    void Shoot(Character* victim);
    // The shot, on the animation event "Fire"; nothing without a shot in progress.
    void Fire();

    bool IsShooting() const { return isShooting_; }
    bool IsReloading() const { return isReloading_; }
    bool IsCanShoot() const { return !isShooting_ && !isReloading_; }
    Character* Victim() const;

    void Reflect(engine::FieldVisitor& v) override;
    // Sets "Rifle" and listens for "Fire" on the receiver.
    void Awake() override;
    // Hands the gun its shooter.
    void Start() override;

    engine::Ref<Character> character;
    engine::Ref<engine::Animator> animator;
    engine::Ref<AnimatorEventReceiver> receiver;
    engine::Ref<Gun> gun;
    float aimingTime = 1;
    AnimationCurve aimingCurve;
    float reloadTime = 3;

private:
    engine::Routine Aiming(engine::Ref<Character> victim);
    engine::Routine Reloading();

    bool isShooting_ = false;
    bool isReloading_ = false;
    engine::Ref<Character> victim_;
};

}  // namespace game
