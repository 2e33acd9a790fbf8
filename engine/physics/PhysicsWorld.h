#pragma once

// The physics world of a runtime (made on demand with runtime.Get<PhysicsWorld>()), over a
// Bullet dynamics world. Components register themselves while they are enabled on an active
// object (OnEnable/OnDisable), so the world never holds a component that is gone.
//
// Each fixed step: (1) the world catches up with the scene: colliders that changed shape, layer,
// trigger switch or rigid body are rebuilt, kinematic and static objects take their transforms'
// poses, dynamic bodies moved by code are teleported; (2) Bullet steps once; (3) dynamic bodies
// write their poses back to their transforms; (4) the touching pairs are compared with the last
// step's and the enter/exit hooks are delivered to both sides. A collider that leaves the world
// (disabled, switched off, destroyed) reports its exits at once, while it is still alive.
//
// Hooks go to every active, enabled component of the collider's object and, when the collider
// belongs to a parent's rigid body, to those of the rigid body's object as well. Trigger hooks
// are raised for every pair with a trigger in it; collision hooks only for pairs in which at
// least one side is a dynamic (non-kinematic) body.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Subsystem.h"
#include "engine/physics/Physics.h"

class btDiscreteDynamicsWorld;

namespace engine {

class Collider;
class CharacterController;
class HingeJoint;
class Rigidbody;

class PhysicsWorld : public Subsystem {
public:
    explicit PhysicsWorld(Runtime& runtime);
    ~PhysicsWorld() override;

    void FixedStep(float dt) override;

    bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit,
                 float maxDistance, int layerMask, bool hitTriggers);
    // The same ray through Bullet's generic convex cast, which Raycast's exact tests answer
    // faster; for tests and benchmarks that hold the two side by side.
    int RaycastFan(const Vector3& origin, std::span<const Vector3> directions,
                   std::span<RaycastHit> hits, float maxDistance, int layerMask, bool hitTriggers);
    bool RaycastWithBullet(const Vector3& origin, const Vector3& direction, RaycastHit* hit,
                           float maxDistance, int layerMask, bool hitTriggers);
    std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                       float maxDistance, int layerMask, bool hitTriggers);
    bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                    float maxDistance, int layerMask, bool hitTriggers);
    std::vector<Collider*> OverlapSphere(const Vector3& center, float radius, int layerMask,
                                         bool hitTriggers, bool (*skip)(const Collider&) = nullptr);

    void IgnoreLayerCollision(int layerA, int layerB, bool ignore);
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    // The layers that `layer` collides with, as a mask.
    std::uint32_t CollisionMask(int layer) const;

    // Catches up with the scene now (queries do it once per frame by themselves).
    void SyncTransforms();
    // Whether the two colliders touched at the last step (and are both still in the world).
    // A trigger is only followed against the layers some trigger hook on either side
    // listens to (Component::TriggerLayers).
    bool IsTouching(const Collider* a, const Collider* b) const;
    // The colliders touching `c` at the last step, in the order they joined the world.
    std::vector<Collider*> Touching(const Collider* c) const;

    // Registration, called by the components themselves.
    void Add(Collider* collider);
    void Remove(Collider* collider);
    void Add(Rigidbody* body);
    void Remove(Rigidbody* body);
    void Add(HingeJoint* joint);
    void Remove(HingeJoint* joint);

    // The work behind CharacterController::Move; returns its collision flags.
    int MoveController(CharacterController& controller, const Vector3& delta, bool& grounded);
    float HingeAngle(const HingeJoint& joint) const;
    float HingeVelocity(const HingeJoint& joint) const;

    // For benchmarks and tools: the Bullet world underneath.
    btDiscreteDynamicsWorld& BulletWorld();

    // The inside, shared by the world's source files (PhysicsWorldImpl.h).
    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
