/*
 * Queues forces and torques for a physics body, lists its reflected fields and ties its
 * registration to being enabled. Requests made in terms of acceleration or velocity are multiplied
 * by mass at the time of the call. The queue therefore needs only three running sums, and repeated
 * calls add up.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    // A mass of zero or less counts as 0.001, so the mass-scaled modes still queue something.
    float m = mass > 0 ? mass : 1e-3f;
    switch (mode) {
        case ForceMode::Force:
            pendingForce_ += force;
            break;
        case ForceMode::Acceleration:
            pendingForce_ += force * m;
            break;
        case ForceMode::Impulse:
            pendingImpulse_ += force;
            break;
        case ForceMode::VelocityChange:
            // Impulse is mass times velocity change: a change of 3 at mass 2 queues 6, and
            // changing mass afterwards does not rescale it.
            pendingImpulse_ += force * m;
            break;
    }
}

void Rigidbody::AddTorque(const Vector3& torque) {
    pendingTorque_ += torque;
}

void Rigidbody::ClearConstraints() {
    freezePositionX = freezePositionY = freezePositionZ = false;
    freezeRotationX = freezeRotationY = freezeRotationZ = false;
}

void Rigidbody::Reflect(FieldVisitor& v) {
    Component::Reflect(v);
    v("mass", mass);
    v("isKinematic", isKinematic);
    v("useGravity", useGravity);
    v("drag", drag);
    v("angularDrag", angularDrag);
    v("velocity", velocity);
    v("angularVelocity", angularVelocity);
    v("freezePositionX", freezePositionX);
    v("freezePositionY", freezePositionY);
    v("freezePositionZ", freezePositionZ);
    v("freezeRotationX", freezeRotationX);
    v("freezeRotationY", freezeRotationY);
    v("freezeRotationZ", freezeRotationZ);
}

void Rigidbody::OnEnable() {
    if (Scene* scene = GetScene()) scene->GetRuntime().Get<PhysicsWorld>().Add(this);
}

void Rigidbody::OnDisable() {
    // A null world_ means the body is not registered, so there is nothing to remove.
    if (world_) world_->Remove(this);
}

TIPTOE_COMPONENT(Rigidbody);

}  // namespace engine
