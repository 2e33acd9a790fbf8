#pragma once

// Hinges the rigid body of its object to `connectedBody`, or to the world when that is none.
// `anchor` and `axis` are in the object's local space. The angle is measured in degrees from
// the pose the body had when the joint was made, positive for a turn about `axis` in the
// world's rotation sense (math::AngleAxis). With `useLimits` the body stops at the limits.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;

struct JointLimits {
    float min = 0;  // degrees
    float max = 0;
    void Reflect(FieldVisitor& v);
};

struct JointMotor {
    float targetVelocity = 0;  // degrees per second
    float force = 0;           // largest torque it may use
    void Reflect(FieldVisitor& v);
};

class HingeJoint : public Component {
public:
    Ref<Rigidbody> connectedBody;
    Vector3 anchor{0, 0, 0};
    Vector3 axis{1, 0, 0};
    bool useLimits = false;
    JointLimits limits;
    bool useMotor = false;
    JointMotor motor;

    // Current hinge angle in degrees (0 while the joint is not in the world).
    float Angle() const;
    // Angular speed about the hinge axis, degrees per second.
    float Velocity() const;
    bool IsRegistered() const { return world_ != nullptr; }

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    void* entry_ = nullptr;
};

}  // namespace engine
