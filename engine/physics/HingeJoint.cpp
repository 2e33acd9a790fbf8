/*
 * Keeps a hinge's settings and passes the real work to the physics world, which is joined on
 * enable and left on disable. Angle and speed are asked of the world at each call, not stored
 * here.
 */
#include "engine/physics/HingeJoint.h"

#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

void JointLimits::Reflect(FieldVisitor& v) {
    v("min", min);
    v("max", max);
}

void JointMotor::Reflect(FieldVisitor& v) {
    v("targetVelocity", targetVelocity);
    v("force", force);
}

float HingeJoint::Angle() const {
    return world_ ? world_->HingeAngle(*this) : 0;
}
float HingeJoint::Velocity() const {
    return world_ ? world_->HingeVelocity(*this) : 0;
}

void HingeJoint::Reflect(FieldVisitor& v) {
    Component::Reflect(v);
    v("connectedBody", connectedBody);
    v("anchor", anchor);
    v("axis", axis);
    v("useLimits", useLimits);
    v("limits", limits);
    v("useMotor", useMotor);
    v("motor", motor);
}

void HingeJoint::OnEnable() {
    if (Scene* scene = GetScene()) scene->GetRuntime().Get<PhysicsWorld>().Add(this);
}

void HingeJoint::OnDisable() {
    // Goes through the stored world pointer, not the scene, so a joint that was never added has
    // nothing to undo.
    if (world_) world_->Remove(this);
}

TIPTOE_COMPONENT(HingeJoint);

}  // namespace engine
