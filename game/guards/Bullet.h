#pragma once

// A homing bullet: flies at `speed` in the ground plane towards its shooter's current victim
// and knocks down the first character it reaches (within 0.1 planar) or touches (a trigger
// contact on `hitLayers`); then it goes back to its pool, showing an impact effect on contact.
// Bullets have no life-time limit.

namespace engine {
class Collider;
class ParticleSystem;
class Rigidbody;
}  // namespace engine

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "game/core/Pool.h"

namespace game {

class Character;
class Shooter;

class Bullet : public engine::Behaviour {
public:
    using ParticleSystemPool = Pool<engine::ParticleSystem>;

    // Switches the bullet on, without gravity, fired by shooter.
    void Activate(Shooter* shooter);
    // One frame of flight; called every frame.
    virtual void Move();
    // Knocks the character down unless it is none or the shooter's own.
    void CharacterHit(Character* character);

    void Reflect(engine::FieldVisitor& v) override;
    // Creates the impact-effect pool.
    void Awake() override;
    void Update() override { Move(); }
    void OnTriggerEnter(engine::Collider* other) override;
    std::uint32_t TriggerLayers() const override { return ~0u; }

    float speed = 5;
    engine::Ref<engine::Rigidbody> rigidbody;
    int hitLayers = 0;  // layer mask
    bool useLerp = false;
    float lerpSpeed = 4;
    engine::Ref<Shooter> shooter;
    ParticleSystemPool collisionEffect;
};

}  // namespace game
