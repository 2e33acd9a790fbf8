#pragma once

// A box volume: `size` is its full extent along the object's local axes, around `center`.

#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
public:
    Vector3 center{0, 0, 0};
    Vector3 size{1, 1, 1};

    void Reflect(FieldVisitor& v) override;
    std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) const override;
    Vector3 LocalCenter() const override { return center; }
    Vector3 ClosestPoint(const Vector3& point) const override;
    void ShapeKey(std::vector<double>& key) const override;
};

}  // namespace engine
