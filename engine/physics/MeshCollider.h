#pragma once

// A static triangle mesh (level geometry). It never joins a rigid body's compound shape: under a
// rigid body it follows the body's object but adds nothing to its mass or collisions. A mesh
// without triangles takes no part in the world.

#include <memory>

#include "engine/physics/Collider.h"

namespace engine {

class MeshCollider : public Collider {
public:
    std::shared_ptr<Mesh> mesh;

    void Reflect(FieldVisitor& v) override;
    std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) const override;
    void ShapeKey(std::vector<double>& key) const override;
    bool CanJoinCompound() const override { return false; }
};

}  // namespace engine
