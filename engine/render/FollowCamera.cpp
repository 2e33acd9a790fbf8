/*
 * Moves a camera rig after a target, easing each late update towards the framed point plus an
 * offset. The framed point is the target's position shifted by the look-ahead and, if a room is
 * set, limited to it. A target not followed in the previous update is snapped to instead.
 */
#include "engine/render/FollowCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

void FollowCamera::Snap() {
    Transform* t = target.Get();
    if (!t) return;
    GetTransform()->SetPosition(FramedPoint(t->Position()) + offset);
    if (lookAtTarget) GetTransform()->SetRotation(math::LookRotation(-offset));
    followed_ = t;
}

void FollowCamera::LateUpdate() {
    Transform* t = target.Get();
    if (!t) {
        // Forgetting the target makes even the same one snap when it returns.
        followed_ = nullptr;
        return;
    }
    if (t != followed_ || smoothSpeed <= 0) {
        Snap();
        return;
    }
    // Frame-rate independent easing: the same share of the gap closes per second.
    const float k = 1 - std::exp(-smoothSpeed * Time::DeltaTime());
    // With smoothSpeed 6 and a 1/60 s frame, k is about 0.095, so roughly a tenth of the gap
    // closes.
    const Vector3 goal = FramedPoint(t->Position()) + offset;
    Transform* self = GetTransform();
    self->SetPosition(math::LerpVector(self->Position(), goal, k));
    // A fixed angle along the offset: turning towards a lagging target would wobble.
    if (lookAtTarget) self->SetRotation(math::LookRotation(-offset));
}

void FollowCamera::SetRoom(const Bounds& room) {
    room_ = room;
    hasRoom_ = true;
}

Vector3 FollowCamera::FramedPoint(const Vector3& targetPosition) const {
    Vector3 p = targetPosition + lookAhead;
    if (!hasRoom_) return p;
    auto clamp = [](float v, float lo, float hi) {
        // std::clamp requires lo <= hi. With an x inset of 4, a room from -3 to 3 gives limits 1
        // and -1, so x becomes 0.
        return lo <= hi ? std::clamp(v, lo, hi) : (lo + hi) * 0.5f;
    };
    const Vector3 lo = room_.Min(), hi = room_.Max();
    p.x = clamp(p.x, lo.x + roomInset.x, hi.x - roomInset.x);
    p.z = clamp(p.z, lo.z + roomInset.y, hi.z - roomInset.z);
    return p;
}

void FollowCamera::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("target", target);
    v("offset", offset);
    v("lookAhead", lookAhead);
    v("roomInset", roomInset);
    v("smoothSpeed", smoothSpeed);
    v("lookAtTarget", lookAtTarget);
}

TIPTOE_COMPONENT(FollowCamera);

}  // namespace engine
