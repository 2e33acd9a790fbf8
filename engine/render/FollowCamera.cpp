#include "engine/render/FollowCamera.h"

#include <cmath>

#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

void FollowCamera::Snap() {
    Transform* t = target.Get();
    if (!t) return;
    GetTransform()->SetPosition(t->Position() + offset);
    if (lookAtTarget) GetTransform()->SetRotation(math::LookRotation(-offset));
    followed_ = t;
}

void FollowCamera::LateUpdate() {
    Transform* t = target.Get();
    if (!t) {
        followed_ = nullptr;
        return;
    }
    if (t != followed_ || smoothSpeed <= 0) {
        Snap();
        return;
    }
    // Frame-rate independent easing: the same share of the gap closes per second.
    const float k = 1 - std::exp(-smoothSpeed * Time::DeltaTime());
    const Vector3 goal = t->Position() + offset;
    Transform* self = GetTransform();
    self->SetPosition(math::LerpVector(self->Position(), goal, k));
    // A fixed angle along the offset: turning towards a lagging target would wobble.
    if (lookAtTarget) self->SetRotation(math::LookRotation(-offset));
}

void FollowCamera::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("target", target);
    v("offset", offset);
    v("smoothSpeed", smoothSpeed);
    v("lookAtTarget", lookAtTarget);
}

TIPTOE_COMPONENT(FollowCamera);

}  // namespace engine
