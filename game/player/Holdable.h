#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Transform;
}

namespace game {

// Pose parameters shared by carried objects and their carriers: together they decide how an
// object sits at a carrier's holding point.
class Holdable : public engine::Behaviour {
public:
    // On a carrier: the hold point in HoldingTransform's local space. On an object: its own
    // point (in its local axes) that is brought to the carrier's hold point.
    engine::Vector3 holdLocalOffset{1, 1, 1};
    // Euler degrees. On an object: it sits turned by the inverse of this relative to its
    // carrier. On a carrier: an extra turn of the carried object about the hold point.
    engine::Vector3 localRotation{0, 0, 0};
    // Euler degrees; on a carrier, a fixed correction applied to every carried object.
    engine::Vector3 fixTransformDirection{0, 0, 0};

    // holdingTransform when set, otherwise the own transform.
    engine::Transform* HoldingTransform() const;
    void SetHoldingTransform(engine::Transform* transform) { holdingTransform = transform; }

    engine::Vector3 HoldPosition() const;
    void SetHoldPosition(const engine::Vector3& worldPoint);
    engine::Quaternion FixTransformQuaternion() const;
    engine::Quaternion HoldRotation() const;
    void SetHoldRotation(const engine::Quaternion& worldRotation);

    // Whether the editor shows the hold parameters.
    virtual bool ShowHoldParams() const { return true; }

    void Reflect(engine::FieldVisitor& v) override;

private:
    engine::Ref<engine::Transform> holdingTransform;
};

}  // namespace game
