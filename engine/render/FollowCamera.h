#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class Transform;

// Keeps the camera rig it sits on at `offset` (world axes) from its target, easing towards it
// with `smoothSpeed` (0 snaps), and, when `lookAtTarget`, turns it to look along -offset (at the
// target once it has caught up). A new
// target is jumped to at once rather than flown to.
class FollowCamera : public Behaviour {
public:
    // Places the rig at its goal now.
    void Snap();
    void Reflect(FieldVisitor& v) override;
    void LateUpdate() override;

    Ref<Transform> target;
    Vector3 offset{0, 9, -7};
    float smoothSpeed = 6;
    bool lookAtTarget = true;

private:
    Transform* followed_ = nullptr;
};

}  // namespace engine
