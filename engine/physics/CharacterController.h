#pragma once

// A vertical capsule moved by code: Move(delta) sweeps it through the world, stops it at the
// first solid surface and slides it along that surface for the rest of the way, so it never
// passes through walls. It is a collider too: triggers see it and dynamic bodies bump into it.
// It ignores triggers and layers that its layer does not collide with.

#include "engine/physics/Collider.h"

namespace engine {

class CharacterController : public Collider {
public:
    enum CollisionFlags { None = 0, Sides = 1, Above = 2, Below = 4 };

    float radius = 0.5f;
    float height = 2;
    Vector3 center{0, 0, 0};
    // Surfaces steeper than this (degrees) count as walls, not ground.
    float slopeLimit = 45;
    // Gap kept between the capsule and what it touches.
    float skinWidth = 0.01f;
    // Off: other bodies and triggers no longer see the controller; Move still collides.
    bool detectCollisions = true;
    // Force (newtons) on the loose bodies the capsule walks into; 0 pushes nothing.
    float pushStrength = 0;

    // Moves by `delta` (world units), sliding along what it hits. Does nothing while disabled.
    int Move(const Vector3& delta);
    bool IsGrounded() const { return isGrounded_; }
    int GetCollisionFlags() const { return flags_; }
    // The movement of the last Move per second of that frame.
    Vector3 Velocity() const { return velocity_; }

    void Reflect(FieldVisitor& v) override;
    std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) const override;
    Vector3 LocalCenter() const override { return center; }
    void ShapeKey(std::vector<double>& key) const override;
    bool IsTriggerVolume() const override { return false; }
    bool CanJoinCompound() const override { return false; }
    bool IsKinematicVolume() const override { return true; }
    bool IsSolidToOthers() const override { return detectCollisions; }

private:
    bool isGrounded_ = false;
    int flags_ = None;
    Vector3 velocity_{0, 0, 0};
};

}  // namespace engine
