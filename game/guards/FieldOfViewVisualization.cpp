#include "game/guards/FieldOfViewVisualization.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Mesh.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/player/Character.h"

namespace game {

namespace {

constexpr float kSearchDelay = 0.2f;
// How often a walking guard's cone is redrawn at most, and a still one's (doors and crates
// may have moved into it).
constexpr double kConeRate = 30;
constexpr double kStillRefresh = 0.1;
const engine::Color kDefaultConeColor{1, 1, 1, 0.35f};

// Whether b lies on the straight line from a to c, between them (rays ending on one wall).
bool OnLineBetween(const engine::Vector3& a, const engine::Vector3& b, const engine::Vector3& c) {
    constexpr float kOnLine = 1e-4f;  // metres; the rim of a free cone bows far more
    const engine::Vector3 ac = c - a, ab = b - a;
    const float length = engine::math::Magnitude(ac);
    if (length <= 0) return false;
    return engine::math::Magnitude(glm::cross(ac, ab)) / length < kOnLine && glm::dot(ab, ac) > 0 &&
           glm::dot(c - b, ac) > 0;
}

// Both rays end on one plane of one collider, facing the same way: a flat face lies between.
bool OnOneFace(const ViewCastInfo& a, const ViewCastInfo& b) {
    constexpr float kParallel = 0.9999f;  // normals within about 0.8 degrees
    constexpr float kOnPlane = 1e-3f;     // metres
    // The last test tells apart parallel faces of one collider: with a step 0.5 deep between them,
    // the offset along the normal is 0.5 and the rays do not count as one face.
    return a.hit && b.hit && a.collider && a.collider == b.collider &&
           glm::dot(a.normal, b.normal) > kParallel &&
           std::abs(glm::dot(b.point - a.point, a.normal)) < kOnPlane;
}

// A guard's eye is read for the player (the chase looks for the player-controlled character)
// and for loose objects; the other guards it would meet are turned away by every reader. In a
// crowded room each search would test, and cast a ray at, nearly every guard: they are left
// out of the search before any test.
bool IsFellowGuard(const engine::Collider& c) {
    const Character* character = c.GetComponent<Character>();
    return character && character->GetControlType() == Character::ControlType::AI;
}

}  // namespace

void FieldOfViewVisualization::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("viewRadius", viewRadius);
    v("viewAngle", viewAngle);
    v("targetMask", targetMask);
    v("obstacleMask", obstacleMask);
    v("meshResolution", meshResolution);
    v("edgeResolveIterations", edgeResolveIterations);
    v("edgeDstThreshold", edgeDstThreshold);
    v("maskCutawayDst", maskCutawayDst);
    v("viewMeshFilter", viewMeshFilter);
}

void FieldOfViewVisualization::Start() {
    viewMesh = std::make_shared<engine::Mesh>();
    viewMesh->SetName("View Mesh");
    if (engine::MeshFilter* filter = viewMeshFilter.Get()) {
        // The filter shares this mesh, so later redraws refill it without assigning it again.
        filter->mesh = viewMesh;
        // A cone without a material of its own is drawn unlit and see-through.
        auto* renderer = filter->GetComponent<engine::MeshRenderer>();
        if (renderer && !renderer->sharedMaterial()) {
            auto material = engine::Material::Create("Unlit");
            material->transparent = true;
            material->SetMainColor(kDefaultConeColor);
            renderer->SetMaterials({material});
            renderer->castShadows = false;
            renderer->receiveShadows = false;
        }
    }
    StartRoutine(FindTargetsWithDelay(kSearchDelay));
}

engine::Routine FieldOfViewVisualization::FindTargetsWithDelay(float delay) {
    while (true) {
        // The wait comes first, so the first search runs one delay after Start and visibleTargets
        // is empty until then.
        co_await engine::Seconds(delay);
        FindVisibleTargets();
    }
}

bool FieldOfViewVisualization::IsVisible(const engine::Transform* t) const {
    return std::any_of(visibleTargets.begin(), visibleTargets.end(),
                       [&](const engine::Ref<engine::Transform>& r) { return r.Get() == t; });
}

void FieldOfViewVisualization::FindVisibleTargets() {
    std::vector<engine::Ref<engine::Transform>> previous = std::move(visibleTargets);
    visibleTargets.clear();

    engine::Transform* self = GetTransform();
    const engine::Vector3 origin = self->Position();
    const engine::Vector3 forward = self->Forward();
    for (engine::Collider* collider :
         engine::Physics::OverlapSphere(origin, viewRadius, targetMask, false, IsFellowGuard)) {
        engine::Transform* target = collider->GetTransform();
        const engine::Vector3 toTarget = target->Position() - origin;
        const engine::Vector3 dir = engine::math::Normalized(toTarget);
        if (!(engine::math::Angle(forward, dir) < viewAngle * 0.5f)) continue;

        const float dist = engine::math::Magnitude(toTarget);
        engine::RaycastHit hit;
        engine::Transform* seen = target;
        if (engine::Physics::Raycast(origin, dir, hit, dist, obstacleMask) && hit.transform)
            seen = hit.transform;
        if (IsVisible(seen)) continue;

        visibleTargets.emplace_back(seen);
        auto before =
            std::find_if(previous.begin(), previous.end(),
                         [&](const engine::Ref<engine::Transform>& r) { return r.Get() == seen; });
        if (before != previous.end())
            previous.erase(before);
        else
            onAddTarget.Invoke(seen);
    }
    // A transform destroyed since the last search has nobody left to tell.
    for (const engine::Ref<engine::Transform>& gone : previous)
        if (engine::Transform* t = gone.Get()) onRemoveTarget.Invoke(t);
}

void FieldOfViewVisualization::LateUpdate() {
    // The cone is only a picture: a guard that stands still keeps last frame's, and even a
    // walking one is redrawn at most at kConeRate (it moves with the guard in between).
    const engine::Transform* self = GetTransform();
    const engine::Vector3 position = self->Position();
    const engine::Quaternion rotation = self->Rotation();
    const double now = engine::Time::TimeSinceStart();
    const double since = now - lastDrawTime_;
    const bool moved = position != lastDrawPosition_ || rotation != lastDrawRotation_;
    // The small slack keeps the rate steady: at 60 frames a second two frames last about 0.0333 s,
    // and rounding could leave that just short of 1/30 and put the redraw off to a third frame.
    if (hasDrawn_ && since < 1.0 / kConeRate - 1e-4) return;
    if (hasDrawn_ && !moved && since < kStillRefresh) return;
    lastDrawTime_ = now;
    lastDrawPosition_ = position;
    lastDrawRotation_ = rotation;
    hasDrawn_ = true;
    DrawFieldOfView();
}

void FieldOfViewVisualization::DrawFieldOfView() {
    if (!viewMesh) return;
    const int stepCount = engine::math::RoundToInt(viewAngle * meshResolution);
    if (stepCount <= 0 || !std::isfinite(viewAngle * meshResolution)) {
        // Too few rays for a fan: no cone at all.
        viewMesh->Clear();
        return;
    }
    const float stepAngle = viewAngle / static_cast<float>(stepCount);
    engine::Transform* self = GetTransform();
    const float yaw = self->EulerAngles().y;

    // The fan's rays share their origin and mask: they are cast in one go. Only the rays that
    // search an edge between two of them are cast one at a time.
    const auto rays = static_cast<size_t>(stepCount) + 1;
    fanAngles_.resize(rays);
    fanDirections_.resize(rays);
    fanHits_.resize(rays);
    for (size_t i = 0; i < rays; ++i) {
        fanAngles_[i] = yaw - viewAngle * 0.5f + stepAngle * static_cast<float>(i);
        fanDirections_[i] = DirFromAngle(fanAngles_[i], true);
    }
    const engine::Vector3 origin = self->Position();
    engine::Physics::RaycastFan(origin, fanDirections_, fanHits_, viewRadius, obstacleMask);

    std::vector<engine::Vector3>& viewPoints = viewPoints_;
    viewPoints.clear();
    viewPoints.reserve(rays);
    ViewCastInfo old;
    for (size_t i = 0; i < rays; ++i) {
        const engine::RaycastHit& hit = fanHits_[i];
        const ViewCastInfo cur =
            Seen(origin, fanDirections_[i], fanAngles_[i], hit.collider ? &hit : nullptr);
        if (i > 0) {
            const bool dstExceeded = old.hit && cur.hit &&
                                     std::abs(old.dst - cur.dst) > edgeDstThreshold &&
                                     !(mergeFlatEdges && OnOneFace(old, cur));
            if (old.hit != cur.hit || dstExceeded) {
                const EdgeInfo edge = FindEdge(old, cur);
                if (!engine::math::IsZero(edge.pointA)) viewPoints.push_back(edge.pointA);
                if (!engine::math::IsZero(edge.pointB)) viewPoints.push_back(edge.pointB);
            }
        }
        viewPoints.push_back(cur.point);
        old = cur;
    }

    // The mesh's own buffers are refilled in place, so a redraw allocates nothing.
    const size_t n = viewPoints.size();
    const glm::mat4 toLocal = self->WorldToLocalMatrix();
    std::vector<engine::Vector3>& vertices = viewMesh->vertices;
    vertices.resize(n + 1);
    vertices[0] = engine::Vector3{0, 0, 0};
    for (size_t k = 0; k < n; ++k)
        vertices[k + 1] = engine::Vector3(toLocal * glm::vec4(viewPoints[k], 1)) +
                          engine::Vector3{0, 0, maskCutawayDst};
    viewMesh->uv.clear();
    viewMesh->subMeshes.resize(1);
    // Rim points in a straight line (rays that end on one wall) share one triangle from the
    // apex to the ends of the line: the same cone with far fewer slivers, each of which costs
    // a software rasterizer its edges. Every rim point stays a vertex.
    std::vector<std::uint32_t>& triangles = viewMesh->subMeshes[0];
    triangles.clear();
    size_t from = 0;
    for (size_t k = 1; k < n; ++k) {
        if (k + 1 < n && OnLineBetween(viewPoints[from], viewPoints[k], viewPoints[k + 1]))
            continue;
        triangles.push_back(0);
        triangles.push_back(static_cast<std::uint32_t>(from + 1));
        triangles.push_back(static_cast<std::uint32_t>(k + 1));
        from = k;
    }
    viewMesh->RecalculateNormals();  // marks the mesh changed
}

ViewCastInfo FieldOfViewVisualization::ViewCast(float globalAngle) const {
    const engine::Vector3 dir = DirFromAngle(globalAngle, true);
    const engine::Vector3 origin = GetTransform()->Position();
    engine::RaycastHit hit;
    const bool found = engine::Physics::Raycast(origin, dir, hit, viewRadius, obstacleMask);
    return Seen(origin, dir, globalAngle, found ? &hit : nullptr);
}

ViewCastInfo FieldOfViewVisualization::Seen(const engine::Vector3& origin,
                                            const engine::Vector3& dir, float globalAngle,
                                            const engine::RaycastHit* hit) const {
    if (hit) {
        ViewCastInfo cast(true, hit->point, hit->distance, globalAngle);
        cast.collider = hit->collider;
        cast.normal = hit->normal;
        return cast;
    }
    return ViewCastInfo(false, origin + dir * viewRadius, viewRadius, globalAngle);
}

// Narrows the gap between two disagreeing rays by halving it. Two rays 1 degree apart end up
// 0.0625 degrees apart after 4 passes. A side that never moved keeps its zero point, and the
// caller then skips it, as that ray's own point is in the outline anyway.
EdgeInfo FieldOfViewVisualization::FindEdge(const ViewCastInfo& minViewCast,
                                            const ViewCastInfo& maxViewCast) const {
    float minAngle = minViewCast.angle;
    float maxAngle = maxViewCast.angle;
    engine::Vector3 minPoint{0, 0, 0};
    engine::Vector3 maxPoint{0, 0, 0};
    for (int i = 0; i < edgeResolveIterations; ++i) {
        const float angle = (minAngle + maxAngle) / 2;
        const ViewCastInfo cast = ViewCast(angle);
        const bool dstExceeded = std::abs(minViewCast.dst - cast.dst) > edgeDstThreshold;
        // The middle ray is compared with the original lower ray, not with the last one tried, so
        // small differences cannot add up and drift across the edge.
        if (cast.hit == minViewCast.hit && !dstExceeded) {
            minAngle = angle;
            minPoint = cast.point;
        } else {
            maxAngle = angle;
            maxPoint = cast.point;
        }
    }
    return EdgeInfo(minPoint, maxPoint);
}

// Yaw 0 points along +z and 90 along +x, hence the sine in x and the cosine in z.
engine::Vector3 FieldOfViewVisualization::DirFromAngle(float angleInDegrees,
                                                       bool angleIsGlobal) const {
    if (!angleIsGlobal) angleInDegrees += GetTransform()->EulerAngles().y;
    const float r = angleInDegrees * 0.017453292f;
    return {std::sin(r), 0, std::cos(r)};
}

TIPTOE_COMPONENT(FieldOfViewVisualization);
TIPTOE_REQUIRED_REFERENCES(FieldOfViewVisualization, "viewMeshFilter");

}  // namespace game
