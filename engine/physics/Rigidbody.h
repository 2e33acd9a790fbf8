#pragma once

// Makes its scene object move under physics. The colliders of the object and of its children
// (down to the next rigid body) form one body. A dynamic body writes its pose back to the
// transform after every step; a kinematic one follows its transform and pushes dynamic bodies.
// Field changes (kinematic switch, velocity, constraints) take effect at the next physics step;
// moving the transform of a dynamic body teleports it there at the next step.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class PhysicsWorld;

class Rigidbody : public Component {
public:
    enum class ForceMode { Force = 0, Impulse = 1, VelocityChange = 2, Acceleration = 3 };

    float mass = 1;
    bool isKinematic = false;
    bool useGravity = true;
    float drag = 0;
    float angularDrag = 0.05f;
    Vector3 velocity{0, 0, 0};
    Vector3 angularVelocity{0, 0, 0};  // radians per second, world axes
    bool freezePositionX = false;
    bool freezePositionY = false;
    bool freezePositionZ = false;
    bool freezeRotationX = false;
    bool freezeRotationY = false;
    bool freezeRotationZ = false;

    // Queued until the next step (forces act for that one step).
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque);
    void FreezeRotation(bool frozen) {
        freezeRotationX = freezeRotationY = freezeRotationZ = frozen;
    }
    // Clears every position and rotation constraint.
    void ClearConstraints();
    bool IsRegistered() const { return world_ != nullptr; }

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    void* entry_ = nullptr;
    Vector3 pendingForce_{0, 0, 0};
    Vector3 pendingImpulse_{0, 0, 0};
    Vector3 pendingTorque_{0, 0, 0};
};

}  // namespace engine

#include "engine/core/Reflection.h"
TIPTOE_ENUM(engine::Rigidbody::ForceMode, {"Force", 0}, {"Impulse", 1}, {"VelocityChange", 2},
            {"Acceleration", 3})
