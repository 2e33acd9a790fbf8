#pragma once

// The inside of PhysicsWorld, shared by its parts: PhysicsWorld.cpp (registration and settings),
// PhysicsSync.cpp (the world catching up with the scene), PhysicsContacts.cpp (touching pairs and
// their hooks) and PhysicsQueries.cpp (rays, sweeps, overlaps, the character controller).

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/LayeredBroadphase.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

class Runtime;

inline constexpr float kFarDistance = 1e5f;
// Contact points closer than this count as touching (Bullet keeps points a little apart too).
inline constexpr float kTouchDistance = 0.005f;
inline constexpr int kColliderTag = 1;
inline constexpr int kBodyTag = 2;
inline constexpr int kControllerIterations = 4;

inline btVector3 ToBt(const Vector3& v) {
    return {v.x, v.y, v.z};
}
inline Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quaternion FromBt(const btQuaternion& q) {
    return Quaternion(q.w(), q.x(), q.y(), q.z());
}
inline std::uint32_t LayerBit(int layer) {
    return 1u << (static_cast<unsigned>(layer) & 31u);
}

inline bool SamePose(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > 1e-12f) return false;
    btQuaternion qa = a.getRotation(), qb = b.getRotation();
    return std::fabs(std::fabs(qa.dot(qb)) - 1.0f) < 1e-7f;
}

// The world pose of a collider's volume: its transform with the centre offset (scaled).
inline btTransform VolumePose(const Collider& c) {
    Transform* t = c.GetTransform();
    Vector3 p = t->TransformPoint(c.LocalCenter());
    Quaternion q = c.IsKinematicVolume() ? math::Identity() : t->Rotation();
    return btTransform(ToBt(glm::normalize(q)), ToBt(p));
}

inline btTransform ObjectPose(const Transform& t) {
    return btTransform(ToBt(glm::normalize(t.Rotation())), ToBt(t.Position()));
}

struct BodyEntry;

struct ColliderEntry {
    Collider* collider = nullptr;
    std::uint64_t seq = 0;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // standalone object, when not in a compound
    BodyEntry* body = nullptr;                  // the rigid body it moves with
    bool inCompound = false;
    bool convex = false;  // its shape is convex (see ConvexHookLayers)
    bool trigger = false;
    bool hasKey = false;
    int layer = 0;
    std::uint32_t group = 0, mask = 0;
    // The layers its trigger hooks listen to (see Component::TriggerLayers), as of the last
    // sync.
    std::uint32_t listens = 0;
    // The last answer of an overlap query's skip rule, and the rule and frame it was for.
    bool (*skipRule)(const Collider&) = nullptr;
    int skipFrame = -1;
    bool skipped = false;
    std::vector<double> key;
    btTransform pose = btTransform::getIdentity();  // world (standalone) or body-local pose
};

struct BodyEntry {
    Rigidbody* rb = nullptr;
    std::uint64_t seq = 0;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> placeholder;
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderEntry*> members;                     // compound children, by child index
    std::vector<std::unique_ptr<btCollisionShape>> retired;  // shapes the compound may still name
    bool needsRebuild = true;
    bool kinematic = false;
    // The layers of its pieces and those their trigger hooks listen to, and whether every
    // piece is convex, as of the last sync: the broadphase asks for them for every pair.
    bool convexPieces = true;
    std::uint32_t pieceLayers = 0, pieceListens = 0;
    float mass = 1;
    std::uint32_t group = 0, mask = 0;
    btTransform written = btTransform::getIdentity();
    Vector3 velocity{0, 0, 0}, angularVelocity{0, 0, 0};
};

// The collider behind a Bullet object (a compound child by its index).
inline ColliderEntry* ResolveObject(const btCollisionObject* o, int childIndex) {
    if (o->getUserIndex() == kColliderTag) return static_cast<ColliderEntry*>(o->getUserPointer());
    if (o->getUserIndex() == kBodyTag) {
        auto* b = static_cast<BodyEntry*>(o->getUserPointer());
        if (childIndex >= 0 && childIndex < static_cast<int>(b->members.size()))
            return b->members[childIndex];
        if (b->members.size() == 1) return b->members[0];
    }
    return nullptr;
}

struct JointEntry {
    HingeJoint* joint = nullptr;
    std::unique_ptr<btHingeConstraint> constraint;
    btRigidBody* builtA = nullptr;
    btRigidBody* builtB = nullptr;
    Rigidbody* connected = nullptr;
    bool hasFrames = false;
    btTransform frameA, frameB;  // frameB in the connected body's space, or the world's
    Vector3 anchor{0, 0, 0}, axis{0, 0, 0};
};

struct PairState {
    Ref<Collider> a, b;
    bool trigger = false;
};

// Filters broadphase pairs by the layer masks, and skips pairs of two static solids, which
// nothing needs (statics stay awake so that moved triggers are seen by static objects), and
// trigger pairs whose hooks on both sides would turn the other away (see
// PhysicsWorld::Impl::Listens): a guard's pick-up sensor listens only for objects, and in a
// crowded room would otherwise pair with every guard and sensor around it.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    // What the filter reads of an object's hooks, for the broadphase
    // (LayeredBroadphase::HookLayers).
    static bool HookLayers(const btBroadphaseProxy* proxy, std::uint32_t& layers,
                           std::uint32_t& listens);
};

// A dispatcher that knows its world, for the near callback that tests trigger pairs.
struct WorldDispatcher : btCollisionDispatcher {
    PhysicsWorld::Impl* impl;
    WorldDispatcher(btCollisionConfiguration* config, PhysicsWorld::Impl* owner)
        : btCollisionDispatcher(config), impl(owner) {}
};

// Bullet's default pools hold 4,096 contact manifolds and pair algorithms, and writing their
// free lists touches megabytes when the world is made. A level keeps a few hundred pairs at
// most; past the pool Bullet allocates on the heap, so smaller pools only make starting cheaper.
inline btDefaultCollisionConstructionInfo SmallPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 512;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
    return info;
}

struct PhysicsWorld::Impl {
    Runtime& runtime;
    btDefaultCollisionConfiguration config{SmallPools()};
    WorldDispatcher dispatcher{&config, this};
    LayeredBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;

    std::vector<std::unique_ptr<ColliderEntry>> colliders;  // in joining order
    std::vector<std::unique_ptr<BodyEntry>> bodies;
    std::vector<std::unique_ptr<JointEntry>> joints;
    std::map<std::pair<std::uint64_t, std::uint64_t>, PairState> pairs;
    // Trigger pairs found overlapping during this step's collision pass.
    std::vector<std::pair<ColliderEntry*, ColliderEntry*>> triggerTouches;
    // What overlap queries with a skip rule start from: the objects of the mask that have a
    // collider the rule keeps, gathered once a frame (and again when objects come or go).
    // Every guard's view searches the same crowd several times a frame, and what its rule
    // keeps of it is a handful.
    struct KeptObjects {
        bool (*skip)(const Collider&) = nullptr;
        std::uint32_t mask = 0;
        bool hitTriggers = false;
        int frame = -1;
        std::uint64_t changes = 0;
        std::vector<const btBroadphaseProxy*> proxies;
    };
    std::vector<KeptObjects> kept;
    std::uint32_t layerMasks[32];
    // The shape key a sync compares with each collider's, kept between colliders so that a
    // frame of unchanged shapes allocates nothing.
    std::vector<double> keyScratch;
    std::uint64_t nextSeq = 1;
    int syncedFrame = -1;
    Vector3 gravity{0, 0, 0};
    bool hasGravity = false;

    explicit Impl(Runtime& rt) : runtime(rt) {
        std::fill(std::begin(layerMasks), std::end(layerMasks), 0xffffffffu);
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        broadphase.SetHookLayers(&PairFilter::HookLayers);
        dispatcher.setNearCallback(&Impl::NearCallback);
    }

    ~Impl() {
        for (auto& j : joints)
            if (j->constraint) world.removeConstraint(j->constraint.get());
        for (auto& b : bodies)
            if (b->body) world.removeRigidBody(b->body.get());
        for (auto& c : colliders)
            if (c->object) world.removeCollisionObject(c->object.get());
    }

    // --- lookups ---------------------------------------------------------------------------

    static ColliderEntry* EntryOf(const Collider* c) {
        return c ? static_cast<ColliderEntry*>(c->entry_) : nullptr;
    }
    static BodyEntry* EntryOf(const Rigidbody* rb) {
        return rb ? static_cast<BodyEntry*>(rb->entry_) : nullptr;
    }

    static ColliderEntry* Resolve(const btCollisionObject* o, int childIndex) {
        return ResolveObject(o, childIndex);
    }

    BodyEntry* BodyFor(const Collider& c) const {
        Rigidbody* rb = c.GetComponentInParent<Rigidbody>();
        return EntryOf(rb);
    }

    // --- colliders -------------------------------------------------------------------------
    void Detach(ColliderEntry& e);
    void Attach(ColliderEntry& e);
    void UpdateCollider(ColliderEntry& e);
    // Finds again the pairs of the object that holds `e`, after its hooks began listening to
    // more layers (the broadphase turned down pairs nobody listened to).
    void RefindPairs(ColliderEntry& e);
    // --- bodies ----------------------------------------------------------------------------
    void DropJoints(const btRigidBody* body);
    btTransform MemberPose(const BodyEntry& b, const ColliderEntry& m) const;
    void RebuildBody(BodyEntry& b);
    void ApplyBodySettings(BodyEntry& b);
    void UpdateBody(BodyEntry& b, bool applyForces);
    static void SumPieces(BodyEntry& b);
    void WriteBack();
    // --- joints ----------------------------------------------------------------------------
    // Bullet's hinge angle already turns the world's way round.
    float HingeSign() const { return 1.0f; }
    void UpdateJoint(JointEntry& j);
    // --- the step --------------------------------------------------------------------------
    void Sync(bool applyForces);
    void EnsureSynced();

    // --- contacts --------------------------------------------------------------------------

    struct Event {
        Ref<Collider> a, b;
        bool trigger = false;
        bool enter = false;
        std::vector<ContactPoint> contacts;  // normals point towards a
        Vector3 relativeVelocity{0, 0, 0};   // b's velocity relative to a
    };

    static bool IsDynamic(const ColliderEntry& e) { return e.body && !e.body->kinematic; }
    // Pairs with a trigger get a yes/no overlap test instead of contact points; the rest (and
    // triggers against triangle meshes) go through Bullet's own narrow phase.
    static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                             const btDispatcherInfo& info);
    bool TestTriggerPair(btBroadphasePair& pair);
    // The layers the trigger hooks of `c` listen to.
    static std::uint32_t Listens(const Collider& c);
    // Everything that receives the hooks of collider `c`.
    static std::vector<Ref<Component>> Receivers(const Collider& c);
    static Collision MakeCollision(Collider* self, Collider* other, const Event& ev, bool flip);
    void Deliver(const Event& ev);
    static std::pair<std::uint64_t, std::uint64_t> Key(const ColliderEntry* x,
                                                       const ColliderEntry* y);
    Vector3 VelocityOf(const ColliderEntry& e) const;
    void UpdatePairs();
    // Removes every pair of `e` and reports the exits to both sides.
    void DropPairs(ColliderEntry& e);

    // --- queries ---------------------------------------------------------------------------
    const std::vector<const btBroadphaseProxy*>& Kept(bool (*skip)(const Collider&),
                                                      std::uint32_t mask, bool hitTriggers);
    bool CastRay(const Vector3& origin, const Vector3& direction, RaycastHit* hit,
                 float maxDistance, int layerMask, bool hitTriggers, bool withBullet);
    int CastFan(const Vector3& origin, std::span<const Vector3> directions,
                std::span<RaycastHit> hits, float maxDistance, int layerMask, bool hitTriggers);
    // A primitive piece of an object where the rays of a fan found it.
    struct PlacedPiece {
        const btCollisionObject* object = nullptr;
        int child = -1;  // a compound's child, or -1 for the object's own shape
        btTransform pose, toLocal;
    };
    struct FanPieces {
        std::vector<PlacedPiece> list;
        size_t last = 0;  // where the last piece was found
    };
    FanPieces fanPieces;  // kept between fans so that a fan allocates nothing
    void FillHit(RaycastHit& hit, ColliderEntry& e, const btVector3& point, const btVector3& normal,
                 float distance) const;
};

}  // namespace engine
