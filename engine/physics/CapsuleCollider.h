#pragma once

// A capsule around `center`: `height` is its full length including both caps, along the local
// axis `direction` (0 = X, 1 = Y, 2 = Z). A height below twice the radius makes a ball.

#include "engine/physics/Collider.h"

namespace engine {

class CapsuleCollider : public Collider {
public:
    Vector3 center{0, 0, 0};
    float radius = 0.5f;
    float height = 2;
    int direction = 1;

    void Reflect(FieldVisitor& v) override;
    std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) const override;
    Vector3 LocalCenter() const override { return center; }
    void ShapeKey(std::vector<double>& key) const override;
    // The axis index actually used (a bad value falls back to Y, with one error line).
    int Axis() const;
};

}  // namespace engine
