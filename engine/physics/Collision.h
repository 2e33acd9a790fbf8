#pragma once

// What a collision hook is told about the other side of a contact.

#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Collider;
class Rigidbody;
class SceneObject;
class Transform;

struct ContactPoint {
    Vector3 point{0, 0, 0};
    // Points away from the other collider, towards the one receiving the hook.
    Vector3 normal{0, 0, 0};
    // Negative while the two overlap.
    float separation = 0;
};

// Passed to OnCollisionEnter/OnCollisionExit. Everything here describes the OTHER collider;
// `thisCollider` is the receiving side's own collider (a child's, for a rigid body's object).
struct Collision {
    Collider* collider = nullptr;
    SceneObject* sceneObject = nullptr;
    Rigidbody* rigidbody = nullptr;  // the other collider's rigid body, if it has one
    Transform* transform = nullptr;  // the other rigid body's transform, else the collider's
    Collider* thisCollider = nullptr;
    // Velocity of the other side relative to this one at the moment of the report.
    Vector3 relativeVelocity{0, 0, 0};
    // Empty on exit.
    std::vector<ContactPoint> contacts;
};

}  // namespace engine
