#pragma once

// The gun in a shooting guard's hands: launches a pooled bullet from its barrel, at the end of
// the frame in which the shot is fired, and flashes the muzzle effect.

namespace engine {
class ParticleSystem;
class AnimatorOverrideController;
class Transform;
}  // namespace engine

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "game/core/Pool.h"
#include "game/guards/Bullet.h"

namespace game {

class Shooter;

class Gun : public engine::Behaviour {
public:
    using BulletsPool = Pool<Bullet>;

    // Remembers the shooter and installs overrideController (when set) on its character's
    // animator.
    void Init(Shooter* shooter);
    // The bullet leaves at the end of this frame.
    void Fire();

    void Reflect(engine::FieldVisitor& v) override;

    engine::Ref<engine::Transform> barrel;
    engine::Ref<engine::ParticleSystem> shootEffect;
    std::shared_ptr<engine::AnimatorOverrideController> overrideController;
    BulletsPool bulletsPool;
    engine::Ref<Shooter> shooter;

private:
    engine::Routine FireRoutine();
};

}  // namespace game
