#pragma once

// A ball of `radius` around `center`; the largest axis of the world scale scales the radius.

#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider : public Collider {
public:
    Vector3 center{0, 0, 0};
    float radius = 0.5f;

    void Reflect(FieldVisitor& v) override;
    std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) const override;
    Vector3 LocalCenter() const override { return center; }
    void ShapeKey(std::vector<double>& key) const override;
};

}  // namespace engine
