/*
 * Passes a requested movement to the physics world, then works out velocity from where the
 * transform ended up, so a blocked walk reads as slow or still. Only afterwards are loose bodies
 * ahead pushed, from the requested movement.
 */
#include "engine/physics/CharacterController.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>

#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/BodyPush.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

int CharacterController::Move(const Vector3& delta) {
    // Returning here leaves the grounded state, flags and velocity of the last completed Move as
    // they were.
    if (!IsActiveAndEnabled() || !IsRegistered()) return None;
    Vector3 before = GetTransform()->Position();
    bool grounded = false;
    flags_ = GetScene()->GetRuntime().Get<PhysicsWorld>().MoveController(*this, delta, grounded);
    isGrounded_ = grounded;
    float dt = Time::DeltaTime();
    // A step of 0.1 cut short to 0.04 in a 0.02 s frame gives speed 2, not 5.
    velocity_ = dt > 0 ? (GetTransform()->Position() - before) / dt : Vector3(0);
    // The wanted movement, not the one made: a closed leaf stops the capsule but must still
    // feel the shove.
    if (dt > 0 && pushStrength > 0)
        BodyPush::Ahead(before + center, radius, delta / dt, pushStrength, GetSceneObject(),
                        skinWidth + 0.15f);
    return flags_;
}

void CharacterController::Reflect(FieldVisitor& v) {
    Collider::Reflect(v);
    v("radius", radius);
    v("height", height);
    v("center", center);
    v("slopeLimit", slopeLimit);
    v("skinWidth", skinWidth);
    v("detectCollisions", detectCollisions);
    v("pushStrength", pushStrength);
}

void CharacterController::ShapeKey(std::vector<double>& key) const {
    key.insert(key.end(), {radius, height});
}

std::unique_ptr<btCollisionShape> CharacterController::BuildShape(const Vector3& scale) const {
    float across = std::max({scale.x, scale.z, 1e-6f});
    float r = Positive(radius, "radius", 0) * across;
    float h = Positive(height, "height", 1) * std::max(scale.y, 1e-6f);
    // Bullet's capsule height leaves out the caps: radius 0.5 and height 2 at scale 1 pass 1,
    // while height 0.8 passes 0, a ball.
    return std::make_unique<btCapsuleShape>(r, std::max(0.0f, h - 2 * r));
}

TIPTOE_COMPONENT(CharacterController);

}  // namespace engine
