// Ray casts, sphere casts, overlaps and the character controller's collide-and-slide move.

#include "engine/physics/PhysicsWorldImpl.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/RayShapes.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereOverlap.h"

namespace engine {

// Turns a raw result into the public hit, with point and normal already in world space. A normal
// of zero length is passed on as it is, since normalizing it would divide by zero.
void PhysicsWorld::Impl::FillHit(RaycastHit& hit, ColliderEntry& e, const btVector3& point,
                                 const btVector3& normal, float distance) const {
    hit.point = FromBt(point);
    hit.normal = FromBt(normal.length2() > 0 ? normal.normalized() : normal);
    hit.distance = distance;
    hit.collider = e.collider;
    hit.rigidbody = e.body ? e.body->rb : nullptr;  // what AttachedRigidbody() finds
    hit.transform = hit.rigidbody ? hit.rigidbody->GetTransform() : e.collider->GetTransform();
}

// --- query callbacks ------------------------------------------------------------------------

namespace {

// Judges a whole object by its filter group, read as layer bits; a mask of -1 has become all 32
// bits by now. The pieces of a body can differ in layer, so whoever finds a piece still has to
// check that piece's own layer against the mask.
bool PassesQuery(const btBroadphaseProxy* proxy, std::uint32_t layerMask, bool hitTriggers) {
    if (!(static_cast<std::uint32_t>(proxy->m_collisionFilterGroup) & layerMask)) return false;
    if (hitTriggers) return true;
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
}

// What ray queries collect, fed by Bullet's own tests and by the exact ones below alike.
struct RayHits : btCollisionWorld::RayResultCallback {
    std::uint32_t layerMask;
    bool hitTriggers;
    RayHits(std::uint32_t mask, bool triggers) : layerMask(mask), hitTriggers(triggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return PassesQuery(proxy, layerMask, hitTriggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        // For a compound, Bullet passes the index of the child in m_triangleIndex. Without shape
        // info the object itself was hit, which -1 stands for.
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderEntry* e = ResolveObject(r.m_collisionObject, child);
        // Returning the fraction unchanged leaves the ray at its present reach, so a collider
        // turned down here does not hide what lies behind it.
        if (!e || !(LayerBit(e->layer) & layerMask)) return m_closestHitFraction;
        // A normal is a direction, so only the rotation of the pose applies to it, not the
        // translation.
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() *
                                          r.m_hitNormalLocal;
        Report(e, r.m_hitFraction, n, r.m_collisionObject);
        return m_closestHitFraction;
    }
    // Takes one accepted hit, with a world normal. Whether m_closestHitFraction shrinks here
    // decides if farther objects are still looked at.
    virtual void Report(ColliderEntry* e, float fraction, const btVector3& normal,
                        const btCollisionObject* o) = 0;
};

struct ClosestRay : RayHits {
    ColliderEntry* entry = nullptr;
    btVector3 normal{0, 0, 0};
    using RayHits::RayHits;
    // Overwrites the previous hit without comparing fractions: the callers report only hits nearer
    // than m_closestHitFraction. Lowering it here is what cuts the rest of the walk short.
    void Report(ColliderEntry* e, float fraction, const btVector3& n,
                const btCollisionObject* o) override {
        m_closestHitFraction = fraction;
        m_collisionObject = o;
        entry = e;
        normal = n;
    }
};

// Collects hits without lowering m_closestHitFraction. It stays at 1, so the walk covers the full
// length and nothing is hidden by a nearer hit.
struct AllRays : RayHits {
    struct Hit {
        ColliderEntry* entry;
        float fraction;
        btVector3 normal;
    };
    std::vector<Hit> hits;
    using RayHits::RayHits;
    void Report(ColliderEntry* e, float fraction, const btVector3& n,
                const btCollisionObject* o) override {
        // One hit per collider: a mesh reports every triangle it crosses.
        for (auto& h : hits)
            if (h.entry == e) {
                // Triangles come in no order of distance: a mesh reported at 0.6 and then at 0.2
                // keeps 0.2 and that triangle's normal.
                if (fraction < h.fraction) h.fraction = fraction, h.normal = n;
                return;
            }
        hits.push_back({e, fraction, n});
        m_collisionObject = o;
    }
};

// Walks the broadphase tree along a ray and tests each candidate itself: boxes, spheres and
// capsules exactly (after the layer mask), anything else (meshes, hulls) with Bullet's own test.
struct RayWalk : btBroadphaseRayCallback {
    RayHits& hits;
    btVector3 from, to;
    // The pieces placed so far by the rays of one fan, or none for a lone ray.
    PhysicsWorld::Impl::FanPieces* pieces;
    // From `f` to `t`, `dist` along the unit direction `dir`.
    RayWalk(RayHits& h, const btVector3& f, const btVector3& t, const btVector3& dir, float dist,
            PhysicsWorld::Impl::FanPieces* fan = nullptr)
        : hits(h), from(f), to(t), pieces(fan) {
        // Sets up the slab test the tree runs on each box. A zero component gets a huge finite
        // inverse, as infinity times zero would give NaN. For dir (0, 0, -1) the inverses are
        // huge, huge and -1, and the signs 0, 0 and 1.
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        // Since `dir` has unit length, both are world distances. `length` stays fixed to turn
        // fractions into distances, while m_lambda_max shrinks as hits are found.
        m_lambda_max = length = dist;
    }
    bool process(const btBroadphaseProxy* proxy) override {
        // Nothing can be nearer than a hit at the very start of the ray, so the remaining
        // candidates go untested.
        if (hits.m_closestHitFraction == 0) return false;
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (hits.needsCollision(o->getBroadphaseHandle())) Test(o);
        // Nothing wholly beyond the closest hit can come closer (a shape lies inside its box;
        // the slack covers rounding). A query that collects every hit keeps the fraction at 1.
        m_lambda_max = std::min(m_lambda_max, hits.m_closestHitFraction * length + kReachSlack);
        return true;
    }
    // With a ray of length 50 and a closest hit at fraction 0.2, the reach becomes 10.001.
    static constexpr float kReachSlack = 1e-3f;
    btScalar length;
    // Chooses between the exact tests and Bullet's for one object. The choice is made for the
    // object as a whole: rayTestSingle takes all of its pieces, so a mixed compound goes there
    // complete rather than having its primitives tested twice.
    void Test(btCollisionObject* o) {
        const btCollisionShape* shape = o->getCollisionShape();
        const btTransform& pose = o->getWorldTransform();
        if (o->getUserIndex() == kBodyTag && shape->isCompound()) {
            auto* body = static_cast<BodyEntry*>(o->getUserPointer());
            auto* compound = static_cast<const btCompoundShape*>(shape);
            // Child i of the compound belongs to members[i], and the smaller count keeps both
            // lookups in range. A body without members gives 0, counts as all primitive and
            // reports nothing.
            const int n =
                std::min(compound->getNumChildShapes(), static_cast<int>(body->members.size()));
            bool allPrimitive = true;
            for (int i = 0; i < n; ++i) allPrimitive &= IsPrimitive(compound->getChildShape(i));
            if (allPrimitive) {
                for (int i = 0; i < n; ++i) {
                    ColliderEntry* e = body->members[i];
                    // The object passed on its combined group, so a piece on an unwanted layer has
                    // to be dropped here.
                    if (LayerBit(e->layer) & hits.layerMask)
                        Piece(o, e, compound->getChildShape(i), i, pose, compound);
                }
                return;
            }
        } else if (o->getUserIndex() == kColliderTag && IsPrimitive(shape)) {
            auto* e = static_cast<ColliderEntry*>(o->getUserPointer());
            if (LayerBit(e->layer) & hits.layerMask) Piece(o, e, shape, -1, pose, nullptr);
            return;
        }
        // Bullet takes the ends of the ray as transforms, of which a ray uses just the origins.
        btTransform fromPose(btMatrix3x3::getIdentity(), from),
            toPose(btMatrix3x3::getIdentity(), to);
        btCollisionWorld::rayTestSingle(fromPose, toPose, o, shape, pose, hits);
    }
    static bool IsPrimitive(const btCollisionShape* shape) {
        const int type = shape->getShapeType();
        return type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE ||
               type == CAPSULE_SHAPE_PROXYTYPE;
    }
    using Placed = PhysicsWorld::Impl::PlacedPiece;
    // Piece `child` of `o` (-1: the object itself), tested in its own frame. The rays of a fan
    // work each piece's pose and the way back out once; a lone ray keeps them on its stack.
    // The arithmetic is the same either way, so a fan's rays hit exactly what they hit alone.
    void Piece(const btCollisionObject* o, ColliderEntry* e, const btCollisionShape* shape,
               int child, const btTransform& pose, const btCompoundShape* compound) {
        if (pieces) {
            const Placed& p = Place(o, child, pose, compound);
            return Primitive(o, e, shape, p.pose, p.toLocal);
        }
        const btTransform placed = child < 0 ? pose : pose * compound->getChildTransform(child);
        Primitive(o, e, shape, placed, placed.inverse());
    }
    // Finds or adds the placed pose of one piece. The reference holds until the next piece is
    // added, since the list may then move its storage; Piece uses it up at once.
    const Placed& Place(const btCollisionObject* o, int child, const btTransform& pose,
                        const btCompoundShape* compound) {
        // Neighbouring rays meet the same pieces in about the same order.
        auto& list = pieces->list;
        const size_t n = list.size();
        // The search starts at the piece used last and wraps round: with 4 pieces and last = 2 it
        // looks at 2, 3, 0, 1. The next piece in the usual order is thus found on the second look.
        for (size_t k = 0, at = pieces->last; k < n; ++k, at = at + 1 == n ? 0 : at + 1)
            if (list[at].object == o && list[at].child == child) {
                pieces->last = at;
                return list[at];
            }
        // This is the index the new entry is about to get, so `last` points at a real piece again
        // once it is added.
        pieces->last = n;
        Placed& p = list.emplace_back();
        p.object = o;
        p.child = child;
        p.pose = child < 0 ? pose : pose * compound->getChildTransform(child);
        p.toLocal = p.pose.inverse();
        return p;
    }
    // Inlined into both callers: called from two places, the compiler kept it out of line,
    // and with the pose handed through memory a lone ray took a sixth longer.
    [[gnu::always_inline]] void Primitive(const btCollisionObject* o, ColliderEntry* e,
                                          const btCollisionShape* shape, const btTransform& pose,
                                          const btTransform& toLocal) {
        // In the piece's own frame the shape sits at the origin, unrotated, which keeps the tests
        // simple. The poses neither scale nor shear, so a fraction found there holds for the world
        // ray as well.
        const btVector3 a = toLocal * from, b = toLocal * to;
        rayshapes::Hit h;
        bool hit = false;
        switch (shape->getShapeType()) {
            // Bullet keeps a box's margin apart from its inner extents; the sum of the two is the
            // real size of the box.
            case BOX_SHAPE_PROXYTYPE:
                hit = rayshapes::Box(
                    a, b, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), h);
                break;
            case SPHERE_SHAPE_PROXYTYPE:
                hit = rayshapes::Sphere(a, b, static_cast<const btSphereShape*>(shape)->getRadius(),
                                        h);
                break;
            // Both callers have been through IsPrimitive, so what is left can only be a capsule
            // and the cast holds. A new primitive type needs its own case here.
            default: {
                auto* capsule = static_cast<const btCapsuleShape*>(shape);
                hit = rayshapes::Capsule(a, b, capsule->getRadius(), capsule->getHalfHeight(),
                                         capsule->getUpAxis(), h);
            }
        }
        // With a strict comparison, two surfaces at the same fraction leave the one met first. It
        // also means that a hit at exactly 1, the very end of an uncut ray, is not reported.
        if (hit && h.fraction < hits.m_closestHitFraction)
            hits.Report(e, h.fraction, pose.getBasis() * h.normal, o);
    }
};

// Keeps the nearest surface a swept convex shape meets. SphereCast uses it with the defaults;
// MoveController also sets the ignored objects and skipLeaving.
struct ClosestSweep : btCollisionWorld::ConvexResultCallback {
    std::uint32_t layerMask;
    bool hitTriggers;
    // A controller's own object and the body it belongs to. The sweep starts inside them, so
    // without these it would stop against itself.
    const btCollisionObject* ignore = nullptr;
    const btCollisionObject* ignoreBody = nullptr;
    // Unit direction of the sweep, read only when skipLeaving is set.
    btVector3 direction{0, 0, 0};
    // Decided by the normal against the direction. Moving (0, -1, 0) onto a floor with normal (0,
    // 1, 0) gives -1 and stops; moving (1, 0, 0) along it gives 0 and goes on. Without this a
    // controller resting on the ground could be held there by it.
    bool skipLeaving = false;
    ColliderEntry* entry = nullptr;
    btVector3 point{0, 0, 0}, normal{0, 0, 0};
    ClosestSweep(std::uint32_t mask, bool triggers) : layerMask(mask), hitTriggers(triggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == ignore || (ignoreBody && o == ignoreBody)) return false;
        return PassesQuery(proxy, layerMask, hitTriggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderEntry* e = ResolveObject(r.m_hitCollisionObject, child);
        if (!e || !(LayerBit(e->layer) & layerMask)) return m_closestHitFraction;
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                          r.m_hitNormalLocal;
        // A surface the sweep is sliding along or leaving does not stop it.
        if (skipLeaving && n.dot(direction) >= -1e-4f) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        entry = e;
        // Used as a world position from here on: SphereCast hands it to FillHit as it is.
        point = r.m_hitPointLocal;
        normal = n;
        return r.m_hitFraction;
    }
};

// Gathers the colliders a query object overlaps and, on request, the summed way out of them. It
// serves OverlapSphere for shapes without an exact test, and MoveController for getting free.
struct OverlapCollector : btCollisionWorld::ContactResultCallback {
    // Bullet may pass the two objects in either order; comparing with this tells which side is the
    // query.
    const btCollisionObject* query;
    std::uint32_t layerMask;
    bool hitTriggers;
    const btCollisionObject* ignore = nullptr;
    const btCollisionObject* ignoreBody = nullptr;
    std::vector<ColliderEntry*> found;
    btVector3 push{0, 0, 0};  // for depenetration: sum of the ways out
    bool collectPush = false;
    OverlapCollector(const btCollisionObject* q, std::uint32_t mask, bool triggers)
        : query(q), layerMask(mask), hitTriggers(triggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == ignore || (ignoreBody && o == ignoreBody)) return false;
        return PassesQuery(proxy, layerMask, hitTriggers);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        // Contact points are also made for shapes that are merely close. A positive distance is a
        // gap, so it counts neither as an overlap nor as a push.
        if (cp.getDistance() > 0) return 0;
        bool queryIsFirst = w0->getCollisionObject() == query;
        const btCollisionObject* other =
            queryIsFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        ColliderEntry* e = ResolveObject(other, queryIsFirst ? i1 : i0);
        if (!e || !(LayerBit(e->layer) & layerMask)) return 0;
        if (collectPush) {
            // Bullet's normal points from the second object to the first.
            btVector3 out = queryIsFirst ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
            // The distance is negative inside, so the minus makes a length of it: 0.2 deep with
            // the way out (0, 1, 0) adds (0, 0.2, 0).
            push += out * -cp.getDistance();
        }
        // A pair of shapes can yield several contact points, but the collider is listed once.
        if (std::find(found.begin(), found.end(), e) == found.end()) found.push_back(e);
        return 0;
    }
};

// Whether `skip` turns the collider down; asked once a frame per collider, as many guards'
// views search the same crowd in one frame.
bool Skips(ColliderEntry& e, bool (*skip)(const Collider&), int frame) {
    if (!skip) return false;
    // The entry remembers the answer of one rule only. Another rule or a new frame asks again, so
    // two rules taking turns over the same colliders gain nothing from it.
    if (e.skipRule != skip || e.skipFrame != frame) {
        e.skipRule = skip;
        e.skipFrame = frame;
        e.skipped = skip(*e.collider);
    }
    return e.skipped;
}

// Adds the colliders of `o` that a ball touches, when all of its pieces are primitives (false
// otherwise, with nothing added: Bullet's own test handles the object then).
bool TouchPrimitives(const btCollisionObject* o, const btVector3& centre, float radius,
                     std::uint32_t layerMask, bool (*skip)(const Collider&), int frame,
                     std::vector<ColliderEntry*>& found) {
    const btCollisionShape* shape = o->getCollisionShape();
    const btTransform& pose = o->getWorldTransform();
    // Each collider is met once: one object holds it, and the trees walked are disjoint.
    auto wanted = [&](ColliderEntry* e) {
        // The layer goes first because it is a single bit test, while `skip` may have to call out.
        return (LayerBit(e->layer) & layerMask) && !Skips(*e, skip, frame);
    };
    if (o->getUserIndex() == kColliderTag) {
        if (!sphereoverlap::IsPrimitive(shape)) return false;
        auto* e = static_cast<ColliderEntry*>(o->getUserPointer());
        if (wanted(e) && sphereoverlap::Touches(shape, pose, centre, radius)) found.push_back(e);
        return true;
    }
    // A body whose shape is not a compound, or an object of neither kind, is left to Bullet.
    if (o->getUserIndex() != kBodyTag || !shape->isCompound()) return false;
    auto* body = static_cast<BodyEntry*>(o->getUserPointer());
    auto* compound = static_cast<const btCompoundShape*>(shape);
    const int n = std::min(compound->getNumChildShapes(), static_cast<int>(body->members.size()));
    // This has to be a loop of its own: finding a hull after some pieces had been added would
    // break the promise that false means nothing was added.
    for (int i = 0; i < n; ++i)
        if (!sphereoverlap::IsPrimitive(compound->getChildShape(i))) return false;
    for (int i = 0; i < n; ++i) {
        ColliderEntry* e = body->members[i];
        // A piece's pose is worked out only for a collider the query wants.
        if (wanted(e) &&
            sphereoverlap::Touches(compound->getChildShape(i),
                                   pose * compound->getChildTransform(i), centre, radius))
            found.push_back(e);
    }
    return true;
}

// Callers check the result with isZero before casting, as a ray without a direction has no end
// point.
btVector3 SafeDirection(const Vector3& d) {
    Vector3 n = math::Normalized(d);
    return ToBt(n);
}

}  // namespace

// Shared by Raycast and RaycastWithBullet, which differ just in who walks the tree and tests the
// shapes. Both ways feed the same ClosestRay, so limits, filters and the filling of the hit are
// common to them.
bool PhysicsWorld::Impl::CastRay(const Vector3& origin, const Vector3& direction, RaycastHit* hit,
                                 float maxDistance, int layerMask, bool hitTriggers,
                                 bool withBullet) {
    EnsureSynced();
    // Caps an infinite distance; `from + dir * dist` would otherwise not be finite and no fraction
    // of it would mean anything.
    float dist = std::min(maxDistance, kFarDistance);
    btVector3 dir = SafeDirection(direction);
    // Written as !(dist > 0) so that NaN is turned down along with zero and negative distances.
    if (!(dist > 0) || dir.isZero()) return false;
    btVector3 from = ToBt(origin), to = from + dir * dist;
    ClosestRay cb(static_cast<std::uint32_t>(layerMask), hitTriggers);
    if (withBullet) {
        world.rayTest(from, to, cb);
    } else {
        RayWalk walk(cb, from, to, dir, dist);
        broadphase.RayTestLayers(from, walk, cb.layerMask);
    }
    if (!cb.entry) return false;
    // The fraction is relative to the capped distance: at dist = 20 a hit at 0.25 lies 5 units
    // away, a quarter of the way from `from` to `to`.
    if (hit)
        FillHit(*hit, *cb.entry, from.lerp(to, cb.m_closestHitFraction), cb.normal,
                cb.m_closestHitFraction * dist);
    return true;
}

int PhysicsWorld::Impl::CastFan(const Vector3& origin, std::span<const Vector3> directions,
                                std::span<RaycastHit> hits, float maxDistance, int layerMask,
                                bool hitTriggers) {
    // Thrown before anything is written, so a caller that catches it finds its hits unchanged.
    if (hits.size() < directions.size())
        throw std::invalid_argument("RaycastFan: " + std::to_string(directions.size()) +
                                    " rays but room for " + std::to_string(hits.size()) + " hits");
    EnsureSynced();
    // Done ahead of the early return and the loop, so rays that miss or have no direction are left
    // with an empty hit. Entries beyond the number of directions are not touched.
    for (size_t i = 0; i < directions.size(); ++i) hits[i] = RaycastHit{};
    const float dist = std::min(maxDistance, kFarDistance);
    if (!(dist > 0)) return 0;
    const btVector3 from = ToBt(origin);
    const auto mask = static_cast<std::uint32_t>(layerMask);
    // Placed pieces hold world poses, which are out of date once anything moves, so none are
    // carried over from an earlier fan. The list belongs to the world and is reused, so one fan
    // has to end before the next begins.
    fanPieces.list.clear();
    fanPieces.last = 0;
    int found = 0;
    // The layer mask and the origin are the same for the whole fan, so the broadphase gets them
    // once and hands back a walker to run for each ray.
    broadphase.RayFanLayers(from, mask, [&](auto walkTrees) {
        for (size_t i = 0; i < directions.size(); ++i) {
            // Each ray as CastRay casts it alone.
            const btVector3 dir = SafeDirection(directions[i]);
            if (dir.isZero()) continue;
            const btVector3 to = from + dir * dist;
            // A new callback for each ray: its fraction starts at 1 again, or a near hit of one
            // ray would shorten the next. Just the placed pieces are shared.
            ClosestRay cb(mask, hitTriggers);
            RayWalk walk(cb, from, to, dir, dist, &fanPieces);
            walkTrees(walk);
            if (!cb.entry) continue;
            FillHit(hits[i], *cb.entry, from.lerp(to, cb.m_closestHitFraction), cb.normal,
                    cb.m_closestHitFraction * dist);
            ++found;
        }
    });
    return found;
}

int PhysicsWorld::RaycastFan(const Vector3& origin, std::span<const Vector3> directions,
                             std::span<RaycastHit> hits, float maxDistance, int layerMask,
                             bool hitTriggers) {
    return impl_->CastFan(origin, directions, hits, maxDistance, layerMask, hitTriggers);
}

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit,
                           float maxDistance, int layerMask, bool hitTriggers) {
    return impl_->CastRay(origin, direction, hit, maxDistance, layerMask, hitTriggers, false);
}

bool PhysicsWorld::RaycastWithBullet(const Vector3& origin, const Vector3& direction,
                                     RaycastHit* hit, float maxDistance, int layerMask,
                                     bool hitTriggers) {
    return impl_->CastRay(origin, direction, hit, maxDistance, layerMask, hitTriggers, true);
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vector3& origin, const Vector3& direction,
                                                 float maxDistance, int layerMask,
                                                 bool hitTriggers) {
    impl_->EnsureSynced();
    std::vector<RaycastHit> out;
    float dist = std::min(maxDistance, kFarDistance);
    btVector3 dir = SafeDirection(direction);
    if (!(dist > 0) || dir.isZero()) return out;
    btVector3 from = ToBt(origin), to = from + dir * dist;
    AllRays cb(static_cast<std::uint32_t>(layerMask), hitTriggers);
    RayWalk walk(cb, from, to, dir, dist);
    impl_->broadphase.RayTestLayers(from, walk, cb.layerMask);
    // The tree is not walked in order of distance, hence the sort. Hits at equal fractions may
    // come out in either order.
    std::sort(cb.hits.begin(), cb.hits.end(),
              [](auto& a, auto& b) { return a.fraction < b.fraction; });
    for (auto& h : cb.hits) {
        RaycastHit hit;
        impl_->FillHit(hit, *h.entry, from.lerp(to, h.fraction), h.normal, h.fraction * dist);
        out.push_back(hit);
    }
    return out;
}

bool PhysicsWorld::SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                              RaycastHit& hit, float maxDistance, int layerMask, bool hitTriggers) {
    impl_->EnsureSynced();
    float dist = std::min(maxDistance, kFarDistance);
    btVector3 dir = SafeDirection(direction);
    // A ball without a size is turned down, as is a NaN radius; a plain ray is Raycast's task.
    if (!(dist > 0) || dir.isZero() || !(radius > 0)) return false;
    btSphereShape sphere(radius);
    btTransform from(btQuaternion::getIdentity(), ToBt(origin));
    btTransform to(btQuaternion::getIdentity(), ToBt(origin) + dir * dist);
    ClosestSweep cb(static_cast<std::uint32_t>(layerMask), hitTriggers);
    impl_->world.convexSweepTest(&sphere, from, to, cb);
    if (!cb.entry) return false;
    // The distance is how far the centre of the ball travels, not how far away the touched point
    // is. A ball of radius 1 dropped from height 5 onto a floor at 0 reports about 4, with the
    // point on the floor.
    impl_->FillHit(hit, *cb.entry, cb.point, cb.normal, cb.m_closestHitFraction * dist);
    return true;
}

// Works in two steps: collect the objects whose boxes meet the ball's box, then test their shapes,
// exactly for primitives and through Bullet for the rest. Both kinds of test add to cb.found,
// which is put in order at the end.
std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vector3& center, float radius,
                                                   int layerMask, bool hitTriggers,
                                                   bool (*skip)(const Collider&)) {
    impl_->EnsureSynced();
    std::vector<Collider*> out;
    if (!(radius > 0)) return out;
    btSphereShape sphere(radius);
    // A temporary object on the stack, never added to the world; contactPairTest needs it to have
    // something to test against.
    btCollisionObject query;
    query.setCollisionShape(&sphere);
    const btVector3 c = ToBt(center);
    query.setWorldTransform(btTransform(btQuaternion::getIdentity(), c));
    const auto mask = static_cast<std::uint32_t>(layerMask);
    OverlapCollector cb(&query, mask, hitTriggers);
    // Only the trees of the mask's layers are walked, and the primitives are tested exactly;
    // a guard's view sphere would otherwise meet every guard around it in Bullet's tree. With
    // a skip rule, only the objects it keeps are looked at.
    thread_local std::vector<const btBroadphaseProxy*> near;
    near.clear();
    const btVector3 reach(radius, radius, radius);
    const btVector3 low = c - reach, high = c + reach;
    // The kept list covers the whole world, so the box test that the tree would have done is made
    // here one proxy at a time.
    if (skip) {
        for (const btBroadphaseProxy* proxy : impl_->Kept(skip, mask, hitTriggers))
            if (TestAabbAgainstAabb2(proxy->m_aabbMin, proxy->m_aabbMax, low, high))
                near.push_back(proxy);
    } else {
        impl_->broadphase.AabbTestLayers(low, high, mask, near);
    }
    const int frame = impl_->runtime.GetTime().frameCount;
    for (const btBroadphaseProxy* proxy : near) {
        // The trees pick by layer and know nothing of hitTriggers, so triggers are dropped here.
        if (!PassesQuery(proxy, mask, hitTriggers)) continue;
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!TouchPrimitives(o, c, radius, mask, skip, frame, cb.found))
            impl_->world.contactPairTest(&query, o, cb);
    }
    // What Bullet's own test found is turned down afterwards.
    if (skip) std::erase_if(cb.found, [&](ColliderEntry* e) { return Skips(*e, skip, frame); });
    // Tree order and the two kinds of test would otherwise show in the result; sorting by `seq`
    // makes it the same however the colliders were found.
    std::sort(cb.found.begin(), cb.found.end(),
              [](ColliderEntry* a, ColliderEntry* b) { return a->seq < b->seq; });
    for (ColliderEntry* e : cb.found) out.push_back(e->collider);
    return out;
}

// Lists the objects with at least one collider that `skip` keeps, for one combination of rule,
// mask and trigger setting. The first query of a frame builds the list and later ones with the
// same combination read it. Use the reference up before calling again, since another call may
// refill or add a list.
const std::vector<const btBroadphaseProxy*>& PhysicsWorld::Impl::Kept(bool (*skip)(const Collider&),
                                                                      std::uint32_t mask,
                                                                      bool hitTriggers) {
    const int frame = runtime.GetTime().frameCount;
    auto it = std::find_if(kept.begin(), kept.end(), [&](const KeptObjects& k) {
        return k.skip == skip && k.mask == mask && k.hitTriggers == hitTriggers;
    });
    if (it == kept.end()) it = kept.insert(kept.end(), KeptObjects{skip, mask, hitTriggers});
    // The list holds for one frame and for as long as the broadphase's change count stands still;
    // after a change it could point to proxies that are gone. Movement alone does no harm, as the
    // boxes are read from the proxies at each query.
    if (it->frame == frame && it->changes == broadphase.Changes()) return it->proxies;
    it->frame = frame;
    it->changes = broadphase.Changes();
    it->proxies.clear();
    // Position plays no part in the list, so that balls anywhere in the world can share it.
    const btVector3 everywhere(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
    thread_local std::vector<const btBroadphaseProxy*> all;
    all.clear();
    broadphase.AabbTestLayers(-everywhere, everywhere, mask, all);
    auto keeps = [&](ColliderEntry* e) {
        return e && (LayerBit(e->layer) & mask) && !Skips(*e, skip, frame);
    };
    for (const btBroadphaseProxy* proxy : all) {
        if (!PassesQuery(proxy, mask, hitTriggers)) continue;
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        bool keep = true;  // an object of another kind is left to the tests
        if (o->getUserIndex() == kColliderTag) {
            keep = keeps(static_cast<ColliderEntry*>(o->getUserPointer()));
        } else if (o->getUserIndex() == kBodyTag) {
            auto* body = static_cast<BodyEntry*>(o->getUserPointer());
            // One wanted member keeps the whole body; TouchPrimitives or the final erase then
            // turns down its other members one by one. A body without members is left to the tests
            // too.
            keep = body->members.empty() ||
                   std::any_of(body->members.begin(), body->members.end(), keeps);
        }
        if (keep) it->proxies.push_back(proxy);
    }
    return it->proxies;
}

// Moves a controller in three stages: push it out of what it overlaps, sweep it along `delta`
// while sliding off the surfaces it meets, then write the result to the transform and the world.
// Returns the sides touched, added up over all the sweeps, so a floor and a wall give Below and
// Sides together.
int PhysicsWorld::MoveController(CharacterController& cc, const Vector3& delta, bool& grounded) {
    grounded = false;
    Transform* t = cc.GetTransform();
    ColliderEntry* e = Impl::EntryOf(&cc);
    // Without an entry or a shape there is nothing to collide with: the full delta is applied and
    // `grounded` stays false.
    if (!e || !e->shape) {
        t->SetPosition(t->Position() + delta);
        return CharacterController::None;
    }
    impl_->EnsureSynced();
    auto* shape = static_cast<btConvexShape*>(e->shape.get());
    // The mask belongs to the controller's layer, and & 31 keeps the index within the 32 layers.
    std::uint32_t mask = impl_->layerMasks[t->GetSceneObject()->Layer() & 31];
    const btCollisionObject* own = e->object.get();
    const btCollisionObject* ownBody = e->body && e->body->body ? e->body->body.get() : nullptr;
    btVector3 center = VolumePose(cc).getOrigin();
    // Remembered so that the pushes and the sweeps end up in one offset; the centre of the volume
    // need not be the transform's position.
    btVector3 start = center;
    int flags = CharacterController::None;

    // Out of anything it was left inside of (a door closed on it, a body landed on it).
    for (int i = 0; i < kControllerIterations; ++i) {
        // Built anew each round at the moved centre, because getting out of one object can lead
        // into another.
        btCollisionObject probe;
        probe.setCollisionShape(shape);
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), center));
        OverlapCollector cb(&probe, mask, false);
        cb.ignore = own;
        cb.ignoreBody = ownBody;
        cb.collectPush = true;
        impl_->world.contactTest(&probe, cb);
        // Ends when free or when the push is shorter than 1e-5 (1e-10 is its square). If the
        // rounds run out first, the move goes on from wherever the centre has got to.
        if (cb.found.empty() || cb.push.length2() < 1e-10f) break;
        center += cb.push;
    }

    // Comparing n.y with a cosine saves an arc cosine per hit. At a limit of 45 degrees it is
    // about 0.707: a normal with y = 0.8 is ground, one with y = 0.6 is a side.
    float cosSlope = std::cos(cc.slopeLimit * math::kDeg2Rad);
    float skin = std::max(cc.skinWidth, 0.0f);
    btVector3 remaining = ToBt(delta);
    for (int i = 0; i < kControllerIterations; ++i) {
        float len = remaining.length();
        // Also keeps the division below from dividing by zero when delta is zero or a slide has
        // used up the motion.
        if (len < 1e-6f) break;
        btVector3 dir = remaining / len;
        ClosestSweep cb(mask, false);
        cb.ignore = own;
        cb.ignoreBody = ownBody;
        cb.direction = dir;
        cb.skipLeaving = true;
        btTransform from(btQuaternion::getIdentity(), center);
        btTransform to(btQuaternion::getIdentity(), center + remaining);
        impl_->world.convexSweepTest(shape, from, to, cb);
        if (!cb.entry) {
            center += remaining;
            break;
        }
        float hitDist = cb.m_closestHitFraction * len;
        // Stop short so that the skin stays free along the surface normal.
        float along = -dir.dot(cb.normal);
        // Backing off along the path by skin / along leaves a gap of `skin` along the normal: with
        // skin 0.1 and along 0.5 it backs off 0.2, and 0.2 * 0.5 = 0.1. On a grazing hit the
        // quotient would grow without bound, so the plain skin is used.
        float back = along > 1e-3f ? skin / along : skin;
        // A surface already closer than the skin would give a negative step; the controller then
        // stays put instead of being moved backwards.
        float moved = std::max(0.0f, hitDist - back);
        center += dir * moved;
        // Without a usable normal the surface is taken to face the motion head on, so the slide
        // below leaves nothing.
        btVector3 n = cb.normal.length2() > 0 ? cb.normal.normalized() : -dir;
        // The order matters: ground is decided by the slope limit first, then ceilings by a fixed
        // -0.7, and whatever is in between is a side.
        if (n.y() >= cosSlope) {
            flags |= CharacterController::Below;
            grounded = true;
        } else if (n.y() <= -0.7f) {
            flags |= CharacterController::Above;
        } else {
            flags |= CharacterController::Sides;
        }
        btVector3 rest = dir * (len - moved);
        // Removes the part that points into the surface and keeps the rest: (3, -4, 0) left over
        // on a floor with normal (0, 1, 0) becomes (3, 0, 0). The next round sweeps that, and what
        // remains after the last round is dropped.
        rest -= n * rest.dot(n);
        remaining = rest;
    }
    Vector3 offset = FromBt(center - start);
    t->SetPosition(t->Position() + offset);
    if (e->object) {
        // The collision object is moved right away instead of waiting for the next sync, so that
        // another controller moving after this one, or a query, meets it in its new place. The box
        // must follow the pose, or the broadphase would look for it where it was.
        e->pose = VolumePose(cc);
        e->object->setWorldTransform(e->pose);
        impl_->world.updateSingleAabb(e->object.get());
    }
    return flags;
}

}  // namespace engine
