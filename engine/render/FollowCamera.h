#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Mesh.h"
#include "engine/core/Ref.h"

namespace engine {

class Transform;

// Keeps the camera rig it sits on at `offset` (world axes) from the framed point (its target
// moved by `lookAhead`), easing towards it
// with `smoothSpeed` (0 snaps), and, when `lookAtTarget`, turns it to look along -offset (at the
// target once it has caught up). A new
// target is jumped to at once rather than flown to.
class FollowCamera : public Behaviour {
public:
    // Places the rig at its goal now.
    void Snap();
    // Keeps the framed point inside a room (world box; only x and z count), shrunk by
    // roomInset, so the view does not wander over the void outside the room's walls. Where
    // the shrunk range is empty the room's middle is framed on that axis.
    void SetRoom(const Bounds& room);
    void ClearRoom() { hasRoom_ = false; }
    // The point framed for a target at this position.
    Vector3 FramedPoint(const Vector3& targetPosition) const;
    void Reflect(FieldVisitor& v) override;
    void LateUpdate() override;

    Ref<Transform> target;
    Vector3 offset{0, 9, -7};
    // The framed point's offset from the target (world axes): ahead of the player, so that
    // the player sits low on the screen and the way ahead shows above it.
    Vector3 lookAhead{0, 0, 0};
    // x: from each side wall; y: from the near wall (towards the camera); z: from the far wall.
    Vector3 roomInset{4, 5.3f, 7};
    float smoothSpeed = 6;
    bool lookAtTarget = true;

private:
    Transform* followed_ = nullptr;
    Bounds room_;
    bool hasRoom_ = false;
};

}  // namespace engine
