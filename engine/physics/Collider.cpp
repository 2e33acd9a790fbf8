/*
 * Gives colliders their shared behaviour: joining and leaving the physics world, complaining once
 * about bad sizes, and answering geometric questions. GetBounds and ClosestPoint don't need the
 * physics world: each builds a temporary Bullet shape through the subclass's BuildShape and places
 * it with Pose from the current transform. SolidCollidersBounds merges those boxes over a whole
 * object tree.
 */
#include "engine/physics/Collider.h"

#include "engine/core/SceneObject.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {
constexpr float kTinySize = 0.001f;

// Kinematic volumes drop their object's rotation, so a character's capsule stays upright however
// the object is turned. Scale isn't in the result, as btTransform holds none; BuildShape has to
// apply it.
btTransform Pose(const Collider& c) {
    Transform* t = c.GetTransform();
    Quaternion q = c.IsKinematicVolume() ? math::Identity() : glm::normalize(t->Rotation());
    Vector3 p = t->TransformPoint(c.LocalCenter());
    return btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z));
}
}  // namespace

Rigidbody* Collider::AttachedRigidbody() const {
    Rigidbody* rb = GetComponentInParent<Rigidbody>();
    // A nearest body that isn't registered gives null; the search doesn't go on to a body higher
    // up.
    return rb && rb->IsRegistered() ? rb : nullptr;
}

void Collider::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("isTrigger", isTrigger);
}

void Collider::OnEnable() {
    if (Scene* scene = GetScene()) scene->GetRuntime().Get<PhysicsWorld>().Add(this);
}

void Collider::OnDisable() {
    if (world_) world_->Remove(this);
}

void Collider::ReportOnce(int bit, const std::string& message) const {
    // The mask keeps the shift below 32, so bits 32 apart share one flag and silence each other.
    std::uint32_t flag = 1u << (bit & 31);
    if (reportedFields_ & flag) return;
    reportedFields_ |= flag;
    Log::Error(std::string(TypeName()) + " on '" + GetName() + "': " + message);
}

float Collider::Positive(float value, const char* field, int bit) const {
    // NaN fails the first test and infinity the second, so both end up as the tiny size, like zero
    // and negatives.
    if (value > 0 && std::isfinite(value)) return value;
    std::ostringstream line;
    line << field << " must be positive (was " << value << "), using " << kTinySize;
    ReportOnce(bit, line.str());
    return kTinySize;
}

Bounds Collider::GetBounds() const {
    Bounds b;
    if (!GetTransform()) return b;
    // A mirrored object has negative scale; the shape gets only its magnitude.
    auto shape = BuildShape(glm::abs(GetTransform()->LossyScale()));
    if (!shape) {
        b.center = GetTransform()->Position();
        return b;
    }
    btVector3 lo, hi;
    shape->getAabb(Pose(*this), lo, hi);
    Vector3 mn(lo.x(), lo.y(), lo.z()), mx(hi.x(), hi.y(), hi.z());
    b.center = (mn + mx) * 0.5f;
    b.extents = (mx - mn) * 0.5f;
    return b;
}

Vector3 Collider::ClosestPoint(const Vector3& point) const {
    if (!GetTransform()) return point;
    auto shape = BuildShape(glm::abs(GetTransform()->LossyScale()));
    if (!shape) return point;
    if (!shape->isConvex()) {
        // Concave volumes answer with their bounds.
        Bounds b = GetBounds();
        return glm::clamp(point, b.Min(), b.Max());
    }
    // A sphere of radius 0 stands in for the point, turning the question into a distance between
    // two convex shapes.
    btSphereShape dot(0);
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver epa;
    btGjkPairDetector gjk(static_cast<btConvexShape*>(shape.get()), &dot, &simplex, &epa);
    btGjkPairDetector::ClosestPointInput in;
    in.m_transformA = Pose(*this);
    in.m_transformB =
        btTransform(btQuaternion::getIdentity(), btVector3(point.x, point.y, point.z));
    btPointCollector out;
    gjk.getClosestPoints(in, out, nullptr);
    if (!out.m_hasResult || out.m_distance <= 0) return point;
    // The collector's point lies on the dot and its normal points towards the shape. For a unit
    // cube at the origin and a point at x = 3, that is 3 + (-1) * 2.5 = 0.5, the cube's face.
    btVector3 onShape = out.m_pointInWorld + out.m_normalOnBInWorld * out.m_distance;
    return {onShape.x(), onShape.y(), onShape.z()};
}

bool SolidCollidersBounds(SceneObject& root, Bounds& out) {
    bool any = false;
    for (Collider* c : root.GetComponentsInChildren<Collider>()) {
        if (c->IsTriggerVolume()) continue;
        const Bounds b = c->GetBounds();
        // The first box replaces whatever the caller left in out, so old contents never widen the
        // result.
        if (!any) out = b;
        out.Encapsulate(b.Min());
        out.Encapsulate(b.Max());
        any = true;
    }
    return any;
}

}  // namespace engine
