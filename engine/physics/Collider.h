#pragma once

// Base of every collision volume: a solid or trigger shape placed by its scene object's transform
// (position, rotation and world scale). A collider moves with the nearest rigid body among its
// object and parents; without one it is static, but it still follows its transform when code
// moves it. Colliders take part in the physics world while enabled on an active object.
//
// Triggers never block anything: they report OnTriggerEnter/OnTriggerExit for every collider
// they start or stop overlapping, whether either side has a rigid body or not. Ray casts and
// overlap queries skip triggers unless they are asked to hit them.

class btCollisionShape;

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Mesh.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;

class Collider : public Behaviour {
public:
    bool isTrigger = false;

    // The registered rigid body this collider moves with (own object or a parent), or none.
    Rigidbody* AttachedRigidbody() const;
    // The point of the volume nearest to `point` (the point itself when it lies inside).
    virtual Vector3 ClosestPoint(const Vector3& point) const;
    // World-space axis-aligned box around the volume.
    Bounds GetBounds() const;
    // Whether it behaves as a trigger (some volumes always do).
    virtual bool IsTriggerVolume() const { return isTrigger; }
    bool IsRegistered() const { return world_ != nullptr; }

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    // --- for the physics world -------------------------------------------------------------
    // The shape at the given world scale, centred on the volume's own centre.
    virtual std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) const = 0;
    // The centre of the volume in the object's local (unscaled-by-parent) space.
    virtual Vector3 LocalCenter() const { return {0, 0, 0}; }
    // Everything the shape depends on, so the world can tell when to rebuild it.
    virtual void ShapeKey(std::vector<double>& key) const = 0;
    // Solid primitives join their rigid body's compound shape; the rest follow it on their own.
    virtual bool CanJoinCompound() const { return true; }
    // Moves itself (character controllers): seen by bodies as a moving, unstoppable volume.
    virtual bool IsKinematicVolume() const { return false; }
    // Whether other objects see it at all.
    virtual bool IsSolidToOthers() const { return true; }

protected:
    // `value` when it is positive; otherwise a tiny positive size, with one error line per field.
    float Positive(float value, const char* field, int bit) const;
    // Logs "<Type> on '<object>': <message>" the first time for each bit.
    void ReportOnce(int bit, const std::string& message) const;

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    void* entry_ = nullptr;
    mutable std::uint32_t reportedFields_ = 0;
};

// The box around every solid (non-trigger) collider at or under root, as a room is framed;
// false, with out untouched, when there is none.
bool SolidCollidersBounds(SceneObject& root, Bounds& out);

}  // namespace engine
