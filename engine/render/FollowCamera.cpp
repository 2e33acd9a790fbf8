#include "engine/render/FollowCamera.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

namespace engine {

namespace {

// The view of a camera looking along -u, as the framing needs it.
struct View {
    Vector3 forward, up;
    float tanV = 0, aspect = 1;
    float bottomRow = -1, topRow = 1;  // the free band, in normalised rows (-1 bottom, 1 top)

    // Where the ray through a row (at the view's centre column) meets the level plane at
    // height h, for a rig `rig` away from a framed point at height y: the z offset from the
    // framed point, and the depth along the view.
    struct Hit {
        float z, depth;
    };
    Hit RowHit(float row, const Vector3& rig, float y, float h) const {
        const Vector3 dir = forward + up * (row * tanV);
        if (dir.y > -1e-4f) return {std::numeric_limits<float>::max(), 1e9f};  // at the sky
        const float t = (h - (y + rig.y)) / dir.y;
        return {rig.z + t * dir.z, t};
    }
};

View MakeView(const Vector3& offset, const Camera* camera, float coverTop, float coverBottom) {
    View v;
    const Quaternion rotation = math::LookRotation(-offset);
    v.forward = rotation * Vector3(0, 0, 1);
    v.up = rotation * Vector3(0, 1, 0);
    const float fov = camera ? camera->fieldOfView : 60;
    v.tanV = std::tan(glm::radians(fov) * 0.5f);
    v.aspect = camera ? camera->Aspect() : 9.f / 16.f;
    const float height = camera && camera->pixelHeight > 0 ? float(camera->pixelHeight) : 960;
    const float bottom = -1 + 2 * std::clamp(coverBottom, 0.f, height) / height;
    const float top = 1 - 2 * std::clamp(coverTop, 0.f, height) / height;
    // A band covered all over is no band: the whole view counts.
    if (top - bottom > 0.05f) v.bottomRow = bottom, v.topRow = top;
    return v;
}

}  // namespace

const Camera* FollowCamera::ViewCamera() const {
    return GetComponent<Camera>();
}

void FollowCamera::Snap() {
    Transform* t = target.Get();
    if (!t) return;
    GetTransform()->SetPosition(GoalPosition(t->Position()));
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
    const Vector3 goal = GoalPosition(t->Position());
    Transform* self = GetTransform();
    self->SetPosition(math::LerpVector(self->Position(), goal, k));
    // A fixed angle along the offset: turning towards a lagging target would wobble.
    if (lookAtTarget) self->SetRotation(math::LookRotation(-offset));
}

void FollowCamera::SetRoom(const Bounds& room) {
    room_ = room;
    hasRoom_ = true;
}

FollowCamera::Frame FollowCamera::FrameAt(const Framing& k, float distance, float y) const {
    const View v = MakeView(offset, ViewCamera(), k.coverTop, k.coverBottom);
    const Vector3 rig = glm::normalize(offset) * distance;
    const Vector3 lo = k.room.Min(), hi = k.room.Max();
    Frame f;
    f.distance = distance;
    // The near wall's foot at the band's bottom, and the far wall's top (or a head standing
    // against it) at the band's top, bound how far the framed point may go.
    const float farHeight = y + std::max(targetHeight, hi.y - y);
    f.zMin = lo.z - roomMargin - v.RowHit(v.bottomRow, rig, y, y).z;
    f.zMax = hi.z + roomMargin - v.RowHit(v.topRow, rig, y, farHeight).z;
    const float row = v.bottomRow + (v.topRow - v.bottomRow) * std::clamp(targetRow, 0.f, 1.f);
    f.zRow = -v.RowHit(row, rig, y, y).z;
    return f;
}

bool FollowCamera::WidthFits(const Framing& k, const Frame& f, float y) const {
    const View v = MakeView(offset, ViewCamera(), k.coverTop, k.coverBottom);
    const Vector3 rig = glm::normalize(offset) * f.distance;
    const Vector3 lo = k.room.Min(), hi = k.room.Max();
    // The nearest part of the room in the band is the narrowest slice of the view: the near
    // wall's top when the whole room fits, else the wall tops along the band's bottom row.
    float depth = 0;
    if (f.zMin > f.zMax) {
        const Vector3 framed{0, y, (f.zMin + f.zMax) * 0.5f};
        const Vector3 nearTop{0, hi.y, lo.z - roomMargin};
        depth = glm::dot(nearTop - (framed + rig), v.forward);
    } else {
        depth = v.RowHit(v.bottomRow, rig, y, hi.y).depth;
    }
    const float halfWidth = (hi.x - lo.x) * 0.5f + roomMargin;
    return halfWidth <= depth * v.tanV * v.aspect;
}

FollowCamera::Frame FollowCamera::RoomFrame(const Framing& k, float y) const {
    const Camera* camera = ViewCamera();
    const Vector3 lo = k.room.center, ext = k.room.extents;
    const std::array<float, 20> inputs = {lo.x,
                                          lo.y,
                                          lo.z,
                                          ext.x,
                                          ext.y,
                                          ext.z,
                                          k.coverTop,
                                          k.coverBottom,
                                          y,
                                          offset.x,
                                          offset.y,
                                          offset.z,
                                          camera ? camera->fieldOfView : -1.f,
                                          camera ? float(camera->pixelWidth) : -1.f,
                                          camera ? float(camera->pixelHeight) : -1.f,
                                          targetRow,
                                          targetHeight,
                                          roomMargin,
                                          maxDistanceScale,
                                          0.f};
    // Bit for bit: the same inputs give the same framing.
    if (memo_.valid && std::memcmp(inputs.data(), memo_.inputs.data(), sizeof inputs) == 0)
        return memo_.frame;
    memo_.frame = SearchRoomFrame(k, y);
    memo_.inputs = inputs;
    memo_.valid = true;
    return memo_.frame;
}

FollowCamera::Frame FollowCamera::SearchRoomFrame(const Framing& k, float y) const {
    const float base = glm::length(offset);
    Frame f = FrameAt(k, base, y);
    if (WidthFits(k, f, y) || base <= 0) return f;
    // Backing off widens every slice of the view: the least distance that fits is found by
    // halving the range.
    float near = base, far = base * std::max(1.f, maxDistanceScale);
    if (!WidthFits(k, FrameAt(k, far, y), y)) return FrameAt(k, far, y);
    for (int i = 0; i < 24; ++i) {
        const float mid = (near + far) * 0.5f;
        (WidthFits(k, FrameAt(k, mid, y), y) ? far : near) = mid;
    }
    return FrameAt(k, far, y);
}

FollowCamera::Framing FollowCamera::Current() const {
    return {room_, coverTop, coverBottom};
}

bool FollowCamera::RoomFitsBand(const Vector3& targetPosition) const {
    if (!hasRoom_) return false;
    const Frame f = RoomFrame(Current(), targetPosition.y);
    return f.zMin > f.zMax;
}

float FollowCamera::FramingDistance(const Vector3& targetPosition) const {
    return hasRoom_ ? RoomFrame(Current(), targetPosition.y).distance : glm::length(offset);
}

Vector3 FollowCamera::FramedIn(const Framing& k, const Frame& f,
                               const Vector3& targetPosition) const {
    Vector3 p = targetPosition;
    p.x = k.room.center.x;
    p.z = f.zMin > f.zMax ? (f.zMin + f.zMax) * 0.5f
                          : std::clamp(targetPosition.z + f.zRow, f.zMin, f.zMax);
    return p;
}

Vector3 FollowCamera::FramedPoint(const Vector3& targetPosition) const {
    if (!hasRoom_) return targetPosition + lookAhead;
    return FramedIn(Current(), RoomFrame(Current(), targetPosition.y), targetPosition);
}

Vector3 FollowCamera::GoalPosition(const Vector3& targetPosition) const {
    if (!hasRoom_) return FramedPoint(targetPosition) + offset;
    return GoalPositionFor(room_, coverTop, coverBottom, targetPosition);
}

Vector3 FollowCamera::GoalPositionFor(const Bounds& room, float top, float bottom,
                                      const Vector3& targetPosition) const {
    const Framing k{room, top, bottom};
    const Frame f = RoomFrame(k, targetPosition.y);
    return FramedIn(k, f, targetPosition) + glm::normalize(offset) * f.distance;
}

void FollowCamera::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("target", target);
    v("offset", offset);
    v("lookAhead", lookAhead);
    v("coverTop", coverTop);
    v("coverBottom", coverBottom);
    v("targetRow", targetRow);
    v("targetHeight", targetHeight);
    v("roomMargin", roomMargin);
    v("maxDistanceScale", maxDistanceScale);
    v("smoothSpeed", smoothSpeed);
    v("lookAtTarget", lookAtTarget);
}

TIPTOE_COMPONENT(FollowCamera);

}  // namespace engine
