/*
 * Converts the hold point and hold turn between the stored local values and world space. Both
 * directions go through HoldingTransform(), so each setter undoes its getter as long as that
 * transform stays put.
 */
#include "game/player/Holdable.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"

namespace game {

engine::Transform* Holdable::HoldingTransform() const {
    if (engine::Transform* t = holdingTransform.Get()) return t;
    return GetTransform();
}

engine::Vector3 Holdable::HoldPosition() const {
    return HoldingTransform()->TransformPoint(holdLocalOffset);
}

void Holdable::SetHoldPosition(const engine::Vector3& worldPoint) {
    holdLocalOffset = HoldingTransform()->InverseTransformPoint(worldPoint);
}

engine::Quaternion Holdable::FixTransformQuaternion() const {
    return engine::math::Euler(fixTransformDirection);
}

// The order matters: the holding transform's turn, then localRotation, then the fixed correction.
engine::Quaternion Holdable::HoldRotation() const {
    return HoldingTransform()->Rotation() * engine::math::Euler(localRotation) *
           FixTransformQuaternion();
}

// Solves HoldRotation() for localRotation by stripping the outer factors from their own sides.
// With no correction, a holder turned 90 degrees about y and a wanted world turn of 120 store 30.
void Holdable::SetHoldRotation(const engine::Quaternion& worldRotation) {
    localRotation = engine::math::ToEuler(glm::inverse(HoldingTransform()->Rotation()) *
                                          worldRotation * glm::inverse(FixTransformQuaternion()));
}

void Holdable::Reflect(engine::FieldVisitor& v) {
    engine::Behaviour::Reflect(v);
    v("holdLocalOffset", holdLocalOffset);
    v("localRotation", localRotation);
    v("fixTransformDirection", fixTransformDirection);
    v("holdingTransform", holdingTransform);
}

TIPTOE_COMPONENT(Holdable);

}  // namespace game
