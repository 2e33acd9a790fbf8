#pragma once

// A field-of-view trigger volume: a wedge that opens from its transform along its forward (+Z),
// `length` long, `fovAngle` degrees wide and `elevationAngle` degrees high, its far end a
// curved cap sampled at `resolution` points. `baseSize` gives the near end a width and height
// (zero: a point). Used with a TriggerSensor on the same object to find what lies in front of
// a character. It is always a trigger.

#include "engine/core/Math.h"
#include "engine/physics/Collider.h"

namespace engine {

class FOVCollider : public Collider {
public:
    float length = 5;
    float fovAngle = 60;
    float elevationAngle = 30;
    Vector2 baseSize{0, 0};
    int resolution = 8;

    float Length() const { return length; }
    float FOVAngle() const { return fovAngle; }

    void Reflect(FieldVisitor& v) override;
    std::unique_ptr<btCollisionShape> BuildShape(const Vector3& scale) const override;
    void ShapeKey(std::vector<double>& key) const override;
    bool IsTriggerVolume() const override { return true; }
};

}  // namespace engine
