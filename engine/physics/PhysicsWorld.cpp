#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

constexpr float kFarDistance = 1e5f;
// Contact points closer than this count as touching (Bullet keeps points a little apart too).
constexpr float kTouchDistance = 0.005f;
constexpr int kColliderTag = 1;
constexpr int kBodyTag = 2;
constexpr int kControllerIterations = 4;

btVector3 ToBt(const Vector3& v) {
    return {v.x, v.y, v.z};
}
Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion ToBt(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
Quaternion FromBt(const btQuaternion& q) {
    return Quaternion(q.w(), q.x(), q.y(), q.z());
}
std::uint32_t LayerBit(int layer) {
    return 1u << (static_cast<unsigned>(layer) & 31u);
}

bool SamePose(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > 1e-12f) return false;
    btQuaternion qa = a.getRotation(), qb = b.getRotation();
    return std::fabs(std::fabs(qa.dot(qb)) - 1.0f) < 1e-7f;
}

// The world pose of a collider's volume: its transform with the centre offset (scaled).
btTransform VolumePose(const Collider& c) {
    Transform* t = c.GetTransform();
    Vector3 p = t->TransformPoint(c.LocalCenter());
    Quaternion q = c.IsKinematicVolume() ? math::Identity() : t->Rotation();
    return btTransform(ToBt(glm::normalize(q)), ToBt(p));
}

btTransform ObjectPose(const Transform& t) {
    return btTransform(ToBt(glm::normalize(t.Rotation())), ToBt(t.Position()));
}

}  // namespace

struct BodyEntry;

struct ColliderEntry {
    Collider* collider = nullptr;
    std::uint64_t seq = 0;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // standalone object, when not in a compound
    BodyEntry* body = nullptr;                  // the rigid body it moves with
    bool inCompound = false;
    bool trigger = false;
    bool hasKey = false;
    int layer = 0;
    std::uint32_t group = 0, mask = 0;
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
    float mass = 1;
    std::uint32_t group = 0, mask = 0;
    btTransform written = btTransform::getIdentity();
    Vector3 velocity{0, 0, 0}, angularVelocity{0, 0, 0};
};

// The collider behind a Bullet object (a compound child by its index).
static ColliderEntry* ResolveObject(const btCollisionObject* o, int childIndex) {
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
// nothing needs (statics stay awake so that moved triggers are seen by static objects).
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
        auto staticSolid = [](const btCollisionObject* o) {
            int f = o->getCollisionFlags();
            return (f & btCollisionObject::CF_STATIC_OBJECT) &&
                   !(f & btCollisionObject::CF_NO_CONTACT_RESPONSE);
        };
        return !(staticSolid(o0) && staticSolid(o1));
    }
};

struct PhysicsWorld::Impl {
    Runtime& runtime;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;

    std::vector<std::unique_ptr<ColliderEntry>> colliders;  // in joining order
    std::vector<std::unique_ptr<BodyEntry>> bodies;
    std::vector<std::unique_ptr<JointEntry>> joints;
    std::map<std::pair<std::uint64_t, std::uint64_t>, PairState> pairs;
    std::uint32_t layerMasks[32];
    std::uint64_t nextSeq = 1;
    int syncedFrame = -1;
    Vector3 gravity{0, 0, 0};
    bool hasGravity = false;

    explicit Impl(Runtime& rt) : runtime(rt) {
        std::fill(std::begin(layerMasks), std::end(layerMasks), 0xffffffffu);
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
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

    void Detach(ColliderEntry& e) {
        if (e.object) {
            world.removeCollisionObject(e.object.get());
            e.object.reset();
        }
        if (e.inCompound && e.body) {
            auto& m = e.body->members;
            m.erase(std::remove(m.begin(), m.end(), &e), m.end());
            e.body->needsRebuild = true;
        }
        e.inCompound = false;
    }

    void Attach(ColliderEntry& e) {
        if (!e.shape) return;
        if (e.inCompound) {
            e.body->members.push_back(&e);
            e.body->needsRebuild = true;
            return;
        }
        auto obj = std::make_unique<btCollisionObject>();
        obj->setCollisionShape(e.shape.get());
        int flags = (e.body || e.collider->IsKinematicVolume())
                        ? btCollisionObject::CF_KINEMATIC_OBJECT
                        : btCollisionObject::CF_STATIC_OBJECT;
        if (e.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        obj->setCollisionFlags(flags);
        obj->setActivationState(DISABLE_DEACTIVATION);
        obj->setUserPointer(&e);
        obj->setUserIndex(kColliderTag);
        e.pose = VolumePose(*e.collider);
        obj->setWorldTransform(e.pose);
        world.addCollisionObject(obj.get(), static_cast<int>(e.group), static_cast<int>(e.mask));
        e.object = std::move(obj);
    }

    void UpdateCollider(ColliderEntry& e) {
        Collider& c = *e.collider;
        BodyEntry* body = BodyFor(c);
        bool trigger = c.IsTriggerVolume();
        bool inCompound = body && !trigger && c.CanJoinCompound();
        Vector3 scale = glm::abs(c.GetTransform()->LossyScale());
        std::vector<double> key;
        c.ShapeKey(key);
        key.insert(key.end(), {scale.x, scale.y, scale.z});
        int layer = c.GetSceneObject()->Layer();
        std::uint32_t group = c.IsSolidToOthers() ? LayerBit(layer) : 0u;
        std::uint32_t mask = c.IsSolidToOthers() ? layerMasks[layer & 31] : 0u;
        bool shapeChanged = !e.hasKey || key != e.key;
        bool attached = e.object || e.inCompound;
        if (!attached || shapeChanged || body != e.body || inCompound != e.inCompound ||
            trigger != e.trigger || layer != e.layer || group != e.group || mask != e.mask) {
            BodyEntry* oldBody = e.inCompound ? e.body : nullptr;
            Detach(e);
            if (shapeChanged) {
                // The old compound names the old shape until its body is rebuilt.
                if (oldBody && e.shape) oldBody->retired.push_back(std::move(e.shape));
                e.shape = c.BuildShape(scale);
                e.key = std::move(key);
                e.hasKey = true;
            }
            e.body = body;
            e.inCompound = inCompound;
            e.trigger = trigger;
            e.layer = layer;
            e.group = group;
            e.mask = mask;
            Attach(e);
            return;
        }
        if (e.object) {
            btTransform pose = VolumePose(c);
            if (!SamePose(pose, e.pose)) {
                e.pose = pose;
                e.object->setWorldTransform(pose);
                world.updateSingleAabb(e.object.get());
            }
        }
    }

    // --- bodies ----------------------------------------------------------------------------

    void DropJoints(const btRigidBody* body) {
        for (auto& j : joints)
            if (j->constraint && (j->builtA == body || j->builtB == body)) {
                world.removeConstraint(j->constraint.get());
                j->constraint.reset();
            }
    }

    btTransform MemberPose(const BodyEntry& b, const ColliderEntry& m) const {
        btTransform bodyPose = ObjectPose(*b.rb->GetTransform());
        return bodyPose.inverse() * VolumePose(*m.collider);
    }

    void RebuildBody(BodyEntry& b) {
        Rigidbody& rb = *b.rb;
        Vector3 velocity = rb.velocity, angular = rb.angularVelocity;
        if (b.body) {
            DropJoints(b.body.get());
            world.removeRigidBody(b.body.get());
            b.body.reset();
        }
        b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.members.size()));
        for (ColliderEntry* m : b.members) {
            m->pose = MemberPose(b, *m);
            b.compound->addChildShape(m->pose, m->shape.get());
        }
        b.retired.clear();
        btCollisionShape* shape = b.compound.get();
        if (b.members.empty()) {
            // A body whose colliders are all triggers still moves; it just touches nothing.
            if (!b.placeholder) b.placeholder = std::make_unique<btSphereShape>(0.05f);
            shape = b.placeholder.get();
        }
        b.kinematic = rb.isKinematic;
        b.mass = rb.mass > 0 ? rb.mass : 1e-3f;
        btScalar mass = b.kinematic ? 0 : b.mass;
        btVector3 inertia(0, 0, 0);
        if (!b.kinematic) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform = ObjectPose(*rb.GetTransform());
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserPointer(&b);
        b.body->setUserIndex(kBodyTag);
        if (b.kinematic) {
            b.body->setCollisionFlags(b.body->getCollisionFlags() |
                                      btCollisionObject::CF_KINEMATIC_OBJECT);
            b.body->setActivationState(DISABLE_DEACTIVATION);
        } else {
            b.body->setLinearVelocity(ToBt(velocity));
            b.body->setAngularVelocity(ToBt(angular));
        }
        int layer = b.members.empty() ? 0 : b.members.front()->layer;
        b.group = b.members.empty() ? 0u : LayerBit(layer);
        b.mask = b.members.empty() ? 0u : layerMasks[layer & 31];
        b.written = info.m_startWorldTransform;
        b.velocity = velocity;
        b.angularVelocity = angular;
        world.addRigidBody(b.body.get(), static_cast<int>(b.group), static_cast<int>(b.mask));
        ApplyBodySettings(b);
        b.needsRebuild = false;
    }

    void ApplyBodySettings(BodyEntry& b) {
        Rigidbody& rb = *b.rb;
        btRigidBody& body = *b.body;
        body.setLinearFactor(btVector3(rb.freezePositionX ? 0 : 1, rb.freezePositionY ? 0 : 1,
                                       rb.freezePositionZ ? 0 : 1));
        body.setAngularFactor(btVector3(rb.freezeRotationX ? 0 : 1, rb.freezeRotationY ? 0 : 1,
                                        rb.freezeRotationZ ? 0 : 1));
        body.setDamping(math::Clamp(rb.drag, 0.0f, 1.0f), math::Clamp(rb.angularDrag, 0.0f, 1.0f));
        if (rb.useGravity) {
            body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(ToBt(gravity));
        } else {
            body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(btVector3(0, 0, 0));
        }
    }

    void UpdateBody(BodyEntry& b, bool applyForces) {
        Rigidbody& rb = *b.rb;
        if (rb.isKinematic != b.kinematic) b.needsRebuild = true;
        if (!b.members.empty()) {
            int layer = b.members.front()->layer;
            if (LayerBit(layer) != b.group || layerMasks[layer & 31] != b.mask)
                b.needsRebuild = true;
        }
        if (!b.kinematic && rb.mass > 0 && rb.mass != b.mass) b.needsRebuild = true;
        if (b.needsRebuild) RebuildBody(b);
        ApplyBodySettings(b);
        btRigidBody& body = *b.body;
        // Members that moved inside the body (animated children) move their compound child.
        bool childMoved = false;
        for (size_t i = 0; i < b.members.size(); ++i) {
            btTransform local = MemberPose(b, *b.members[i]);
            if (!SamePose(local, b.members[i]->pose)) {
                b.members[i]->pose = local;
                b.compound->updateChildTransform(static_cast<int>(i), local, false);
                childMoved = true;
            }
        }
        if (childMoved) b.compound->recalculateLocalAabb();
        btTransform pose = ObjectPose(*rb.GetTransform());
        if (b.kinematic) {
            if (!SamePose(pose, body.getWorldTransform()) || childMoved) {
                body.setWorldTransform(pose);
                body.setInterpolationWorldTransform(pose);
                world.updateSingleAabb(&body);
            }
            return;
        }
        if (!SamePose(pose, b.written) || childMoved) {
            body.setWorldTransform(pose);
            body.setInterpolationWorldTransform(pose);
            b.written = pose;
            world.updateSingleAabb(&body);
            body.activate(true);
        }
        if (rb.velocity != b.velocity) {
            body.setLinearVelocity(ToBt(rb.velocity));
            b.velocity = rb.velocity;
            body.activate(true);
        }
        if (rb.angularVelocity != b.angularVelocity) {
            body.setAngularVelocity(ToBt(rb.angularVelocity));
            b.angularVelocity = rb.angularVelocity;
            body.activate(true);
        }
        if (applyForces) {
            if (rb.pendingForce_ != Vector3(0) || rb.pendingImpulse_ != Vector3(0) ||
                rb.pendingTorque_ != Vector3(0)) {
                body.applyCentralForce(ToBt(rb.pendingForce_));
                body.applyCentralImpulse(ToBt(rb.pendingImpulse_));
                body.applyTorque(ToBt(rb.pendingTorque_));
                body.activate(true);
            }
            rb.pendingForce_ = rb.pendingImpulse_ = rb.pendingTorque_ = Vector3(0);
        }
    }

    void WriteBack() {
        for (auto& bp : bodies) {
            BodyEntry& b = *bp;
            if (b.kinematic || !b.body) continue;
            const btTransform& pose = b.body->getWorldTransform();
            if (!SamePose(pose, b.written)) {
                b.rb->GetTransform()->SetPositionAndRotation(FromBt(pose.getOrigin()),
                                                             FromBt(pose.getRotation()));
                // Read back what the transform made of it, so that rounding is no teleport.
                b.written = ObjectPose(*b.rb->GetTransform());
            }
            b.rb->velocity = b.velocity = FromBt(b.body->getLinearVelocity());
            b.rb->angularVelocity = b.angularVelocity = FromBt(b.body->getAngularVelocity());
        }
    }

    // --- joints ----------------------------------------------------------------------------

    // Bullet's hinge angle already turns the world's way round.
    float HingeSign() const { return 1.0f; }

    void UpdateJoint(JointEntry& j) {
        HingeJoint& hj = *j.joint;
        BodyEntry* a = EntryOf(hj.GetComponent<Rigidbody>());
        Rigidbody* connected = hj.connectedBody.Get();
        BodyEntry* b = connected ? EntryOf(connected) : nullptr;
        if (!a || !a->body || (connected && (!b || !b->body))) {
            if (j.constraint) {
                world.removeConstraint(j.constraint.get());
                j.constraint.reset();
            }
            return;
        }
        bool paramsChanged =
            j.hasFrames && (hj.anchor != j.anchor || hj.axis != j.axis || connected != j.connected);
        if (j.constraint && (j.builtA != a->body.get() ||
                             j.builtB != (b ? b->body.get() : nullptr) || paramsChanged)) {
            world.removeConstraint(j.constraint.get());
            j.constraint.reset();
        }
        if (!j.constraint) {
            if (!j.hasFrames || paramsChanged) {
                // Frames from the current pose: the angle counts from here.
                Transform* t = hj.GetTransform();
                Vector3 axis = math::Normalized(hj.axis);
                if (axis == Vector3(0)) axis = {1, 0, 0};
                Vector3 pivot = hj.anchor * t->LossyScale();
                btVector3 ax = ToBt(axis);
                btVector3 perp = std::fabs(axis.y) < 0.9f ? ax.cross(btVector3(0, 1, 0))
                                                          : ax.cross(btVector3(1, 0, 0));
                perp.normalize();
                btVector3 third = ax.cross(perp);
                btMatrix3x3 basis(perp.x(), third.x(), ax.x(), perp.y(), third.y(), ax.y(),
                                  perp.z(), third.z(), ax.z());
                j.frameA = btTransform(basis, ToBt(pivot));
                btTransform worldFrame = a->body->getWorldTransform() * j.frameA;
                j.frameB = b ? b->body->getWorldTransform().inverse() * worldFrame : worldFrame;
                j.anchor = hj.anchor;
                j.axis = hj.axis;
                j.connected = connected;
                j.hasFrames = true;
            }
            if (b)
                j.constraint =
                    std::make_unique<btHingeConstraint>(*a->body, *b->body, j.frameA, j.frameB);
            else
                j.constraint = std::make_unique<btHingeConstraint>(*a->body, j.frameA);
            if (!b) {
                // The one-body form puts its world frame where body A is now; use the stored one.
                j.constraint->setFrames(j.frameA, j.frameB);
            }
            j.builtA = a->body.get();
            j.builtB = b ? b->body.get() : nullptr;
            world.addConstraint(j.constraint.get(), true);
        }
        btHingeConstraint& c = *j.constraint;
        if (hj.useLimits) {
            float lo = std::min(hj.limits.min, hj.limits.max) * math::kDeg2Rad;
            float hi = std::max(hj.limits.min, hj.limits.max) * math::kDeg2Rad;
            c.setLimit(lo, hi, 1.0f, 0.05f, 0.0f);  // the last one is the bounce
        } else {
            c.setLimit(1, -1);  // low above high: free
        }
        if (hj.useMotor)
            c.enableAngularMotor(true, HingeSign() * hj.motor.targetVelocity * math::kDeg2Rad,
                                 hj.motor.force * runtime.GetTime().fixedDeltaTime);
        else
            c.enableMotor(false);
        if (hj.useMotor) a->body->activate(true);
    }

    // --- the step --------------------------------------------------------------------------

    void Sync(bool applyForces) {
        Vector3 g = Physics::gravity;
        if (!hasGravity || g != gravity) {
            gravity = g;
            hasGravity = true;
            world.setGravity(ToBt(g));
        }
        for (size_t i = 0; i < colliders.size(); ++i) UpdateCollider(*colliders[i]);
        for (auto& b : bodies) UpdateBody(*b, applyForces);
        for (auto& j : joints) UpdateJoint(*j);
        syncedFrame = runtime.GetTime().frameCount;
    }

    void EnsureSynced() {
        if (syncedFrame != runtime.GetTime().frameCount) Sync(false);
    }

    static bool IsDynamic(const ColliderEntry& e) { return e.body && !e.body->kinematic; }

    // Everything that receives the hooks of collider `c`.
    static std::vector<Ref<Component>> Receivers(const Collider& c) {
        std::vector<Ref<Component>> out;
        SceneObject* own = c.GetSceneObject();
        for (auto& comp : own->Components()) out.emplace_back(comp.get());
        if (Rigidbody* rb = c.AttachedRigidbody()) {
            SceneObject* bodyObject = rb->GetSceneObject();
            if (bodyObject != own)
                for (auto& comp : bodyObject->Components()) out.emplace_back(comp.get());
        }
        return out;
    }

    struct Event {
        Ref<Collider> a, b;
        bool trigger = false;
        bool enter = false;
        std::vector<ContactPoint> contacts;  // normals point towards a
        Vector3 relativeVelocity{0, 0, 0};   // b's velocity relative to a
    };

    static Collision MakeCollision(Collider* self, Collider* other, const Event& ev, bool flip) {
        Collision col;
        col.collider = other;
        col.thisCollider = self;
        col.sceneObject = other->GetSceneObject();
        col.rigidbody = other->AttachedRigidbody();
        col.transform = col.rigidbody ? col.rigidbody->GetTransform() : other->GetTransform();
        col.relativeVelocity = flip ? -ev.relativeVelocity : ev.relativeVelocity;
        col.contacts = ev.contacts;
        if (flip)
            for (auto& p : col.contacts) p.normal = -p.normal;
        return col;
    }

    void Deliver(const Event& ev) {
        Collider* a = ev.a.Get();
        Collider* b = ev.b.Get();
        if (!a || !b) return;
        if (ev.enter) {
            // A collider that left while earlier hooks ran takes no new contacts.
            if (a->world_ == nullptr || b->world_ == nullptr) return;
            auto key = Key(EntryOf(a), EntryOf(b));
            if (!pairs.count(key)) return;
        }
        auto send = [&](Collider* self, Collider* other, bool flip) {
            Collision col;
            if (!ev.trigger) col = MakeCollision(self, other, ev, flip);
            for (auto& r : Receivers(*self)) {
                Component* comp = r.Get();
                if (!comp || !comp->IsActiveAndEnabled()) continue;
                if (ev.trigger) {
                    if (ev.enter)
                        comp->OnTriggerEnter(other);
                    else
                        comp->OnTriggerExit(other);
                } else {
                    if (ev.enter)
                        comp->OnCollisionEnter(col);
                    else
                        comp->OnCollisionExit(col);
                }
                if (!ev.a || !ev.b) return;
            }
        };
        send(a, b, false);
        if (ev.a && ev.b) send(b, a, true);
    }

    static std::pair<std::uint64_t, std::uint64_t> Key(const ColliderEntry* x,
                                                       const ColliderEntry* y) {
        return x->seq < y->seq ? std::make_pair(x->seq, y->seq) : std::make_pair(y->seq, x->seq);
    }

    Vector3 VelocityOf(const ColliderEntry& e) const {
        return e.body && e.body->body ? FromBt(e.body->body->getLinearVelocity()) : Vector3(0);
    }

    void UpdatePairs() {
        struct Now {
            ColliderEntry* a;
            ColliderEntry* b;
            std::vector<ContactPoint> contacts;
        };
        std::map<std::pair<std::uint64_t, std::uint64_t>, Now> now;
        int count = dispatcher.getNumManifolds();
        for (int i = 0; i < count; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            for (int p = 0; p < m->getNumContacts(); ++p) {
                const btManifoldPoint& pt = m->getContactPoint(p);
                if (pt.getDistance() > kTouchDistance) continue;
                ColliderEntry* a = Resolve(m->getBody0(), pt.m_index0);
                ColliderEntry* b = Resolve(m->getBody1(), pt.m_index1);
                if (!a || !b || a == b) continue;
                if (a->body && a->body == b->body) continue;
                bool trigger = a->trigger || b->trigger;
                if (!trigger && !IsDynamic(*a) && !IsDynamic(*b)) continue;
                auto key = Key(a, b);
                auto it = now.try_emplace(key, Now{a, b, {}}).first;
                // Bullet's normal points from body 1 to body 0; keep it pointing towards `a`.
                bool swapped = it->second.a != a;
                ContactPoint cp;
                cp.point = FromBt(swapped ? pt.getPositionWorldOnB() : pt.getPositionWorldOnA());
                cp.normal = FromBt(swapped ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB);
                cp.separation = pt.getDistance();
                it->second.contacts.push_back(cp);
            }
        }
        std::vector<Event> events;
        for (auto it = pairs.begin(); it != pairs.end();) {
            auto found = now.find(it->first);
            bool trigger =
                found != now.end() && (found->second.a->trigger || found->second.b->trigger);
            if (found == now.end() || trigger != it->second.trigger) {
                events.push_back({it->second.a, it->second.b, it->second.trigger, false, {}, {}});
                it = pairs.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& [key, n] : now) {
            if (pairs.count(key)) continue;
            bool trigger = n.a->trigger || n.b->trigger;
            pairs[key] = PairState{n.a->collider, n.b->collider, trigger};
            Event ev{n.a->collider, n.b->collider, trigger, true, std::move(n.contacts), {}};
            ev.relativeVelocity = VelocityOf(*n.b) - VelocityOf(*n.a);
            events.push_back(std::move(ev));
        }
        for (const Event& ev : events) Deliver(ev);
    }

    // Removes every pair of `e` and reports the exits to both sides.
    void DropPairs(ColliderEntry& e) {
        std::vector<Event> events;
        for (auto it = pairs.begin(); it != pairs.end();) {
            if (it->first.first == e.seq || it->first.second == e.seq) {
                events.push_back({it->second.a, it->second.b, it->second.trigger, false, {}, {}});
                it = pairs.erase(it);
            } else {
                ++it;
            }
        }
        for (const Event& ev : events) Deliver(ev);
    }

    // --- queries ---------------------------------------------------------------------------

    void FillHit(RaycastHit& hit, ColliderEntry& e, const btVector3& point, const btVector3& normal,
                 float distance) const {
        hit.point = FromBt(point);
        hit.normal = FromBt(normal.length2() > 0 ? normal.normalized() : normal);
        hit.distance = distance;
        hit.collider = e.collider;
        hit.rigidbody = e.body ? e.body->rb : nullptr;  // what AttachedRigidbody() finds
        hit.transform = hit.rigidbody ? hit.rigidbody->GetTransform() : e.collider->GetTransform();
    }
};

// --- query callbacks ------------------------------------------------------------------------

namespace {

bool PassesQuery(const btBroadphaseProxy* proxy, std::uint32_t layerMask, bool hitTriggers) {
    if (!(static_cast<std::uint32_t>(proxy->m_collisionFilterGroup) & layerMask)) return false;
    if (hitTriggers) return true;
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
}

struct ClosestRay : btCollisionWorld::RayResultCallback {
    std::uint32_t layerMask;
    bool hitTriggers;
    ColliderEntry* entry = nullptr;
    btVector3 normal{0, 0, 0};
    ClosestRay(std::uint32_t mask, bool triggers) : layerMask(mask), hitTriggers(triggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return PassesQuery(proxy, layerMask, hitTriggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderEntry* e = ResolveObject(r.m_collisionObject, child);
        if (!e || !(LayerBit(e->layer) & layerMask)) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        entry = e;
        normal = normalInWorld
                     ? r.m_hitNormalLocal
                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

struct AllRays : btCollisionWorld::RayResultCallback {
    std::uint32_t layerMask;
    bool hitTriggers;
    struct Hit {
        ColliderEntry* entry;
        float fraction;
        btVector3 normal;
    };
    std::vector<Hit> hits;
    AllRays(std::uint32_t mask, bool triggers) : layerMask(mask), hitTriggers(triggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return PassesQuery(proxy, layerMask, hitTriggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderEntry* e = ResolveObject(r.m_collisionObject, child);
        if (!e || !(LayerBit(e->layer) & layerMask)) return m_closestHitFraction;
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() *
                                          r.m_hitNormalLocal;
        // One hit per collider: a mesh reports every triangle it crosses.
        for (auto& h : hits)
            if (h.entry == e) {
                if (r.m_hitFraction < h.fraction) h.fraction = r.m_hitFraction, h.normal = n;
                return m_closestHitFraction;
            }
        hits.push_back({e, r.m_hitFraction, n});
        m_collisionObject = r.m_collisionObject;
        return m_closestHitFraction;  // keep looking
    }
};

struct ClosestSweep : btCollisionWorld::ConvexResultCallback {
    std::uint32_t layerMask;
    bool hitTriggers;
    const btCollisionObject* ignore = nullptr;
    const btCollisionObject* ignoreBody = nullptr;
    btVector3 direction{0, 0, 0};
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
        point = r.m_hitPointLocal;
        normal = n;
        return r.m_hitFraction;
    }
};

struct OverlapCollector : btCollisionWorld::ContactResultCallback {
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
        if (cp.getDistance() > 0) return 0;
        bool queryIsFirst = w0->getCollisionObject() == query;
        const btCollisionObject* other =
            queryIsFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        ColliderEntry* e = ResolveObject(other, queryIsFirst ? i1 : i0);
        if (!e || !(LayerBit(e->layer) & layerMask)) return 0;
        if (collectPush) {
            // Bullet's normal points from the second object to the first.
            btVector3 out = queryIsFirst ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
            push += out * -cp.getDistance();
        }
        if (std::find(found.begin(), found.end(), e) == found.end()) found.push_back(e);
        return 0;
    }
};

btVector3 SafeDirection(const Vector3& d) {
    Vector3 n = math::Normalized(d);
    return ToBt(n);
}

}  // namespace

// --- PhysicsWorld -----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Runtime& runtime)
    : Subsystem(runtime), impl_(std::make_unique<Impl>(runtime)) {}

PhysicsWorld::~PhysicsWorld() {
    // Components that outlive the world (never, in a runtime) must not call back into it.
    for (auto& c : impl_->colliders) c->collider->world_ = nullptr, c->collider->entry_ = nullptr;
    for (auto& b : impl_->bodies) b->rb->world_ = nullptr, b->rb->entry_ = nullptr;
    for (auto& j : impl_->joints) j->joint->world_ = nullptr, j->joint->entry_ = nullptr;
}

void PhysicsWorld::FixedStep(float dt) {
    impl_->Sync(true);
    impl_->world.stepSimulation(dt, 0, dt);
    impl_->WriteBack();
    impl_->UpdatePairs();
}

void PhysicsWorld::SyncTransforms() {
    impl_->Sync(false);
}

btDiscreteDynamicsWorld& PhysicsWorld::BulletWorld() {
    return impl_->world;
}

void PhysicsWorld::Add(Collider* c) {
    if (c->world_) return;
    auto e = std::make_unique<ColliderEntry>();
    e->collider = c;
    e->seq = impl_->nextSeq++;
    c->world_ = this;
    c->entry_ = e.get();
    ColliderEntry& ref = *e;
    impl_->colliders.push_back(std::move(e));
    impl_->UpdateCollider(ref);
    if (ref.body && ref.body->needsRebuild) impl_->RebuildBody(*ref.body);
}

void PhysicsWorld::Remove(Collider* c) {
    ColliderEntry* e = Impl::EntryOf(c);
    if (!e || c->world_ != this) return;
    BodyEntry* body = e->inCompound ? e->body : nullptr;
    impl_->Detach(*e);
    if (body) impl_->RebuildBody(*body);
    c->world_ = nullptr;
    c->entry_ = nullptr;
    std::unique_ptr<ColliderEntry> owned;
    auto& list = impl_->colliders;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == e; });
    owned = std::move(*it);
    list.erase(it);
    impl_->DropPairs(*owned);
}

void PhysicsWorld::Add(Rigidbody* rb) {
    if (rb->world_) return;
    auto b = std::make_unique<BodyEntry>();
    b->rb = rb;
    b->seq = impl_->nextSeq++;
    rb->world_ = this;
    rb->entry_ = b.get();
    impl_->bodies.push_back(std::move(b));
    // Colliders of the hierarchy join the new body now.
    for (auto& e : impl_->colliders)
        if (e->collider->GetTransform()->IsChildOf(rb->GetTransform())) impl_->UpdateCollider(*e);
    BodyEntry& ref = *impl_->bodies.back();
    impl_->RebuildBody(ref);
}

void PhysicsWorld::Remove(Rigidbody* rb) {
    BodyEntry* b = Impl::EntryOf(rb);
    if (!b || rb->world_ != this) return;
    if (b->body) {
        impl_->DropJoints(b->body.get());
        impl_->world.removeRigidBody(b->body.get());
        b->body.reset();
    }
    rb->world_ = nullptr;
    rb->entry_ = nullptr;
    std::unique_ptr<BodyEntry> owned;
    auto& list = impl_->bodies;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == b; });
    owned = std::move(*it);
    list.erase(it);
    // Its colliders stay in the world on their own (or join a body further up).
    for (auto& e : impl_->colliders)
        if (e->body == b) {
            // The compound goes with the body; the collider joins the world on its own (or a
            // body further up).
            if (e->object) {
                impl_->world.removeCollisionObject(e->object.get());
                e->object.reset();
            }
            e->inCompound = false;
            e->body = nullptr;
            impl_->UpdateCollider(*e);
            if (e->body && e->body->needsRebuild) impl_->RebuildBody(*e->body);
        }
}

void PhysicsWorld::Add(HingeJoint* j) {
    if (j->world_) return;
    auto e = std::make_unique<JointEntry>();
    e->joint = j;
    j->world_ = this;
    j->entry_ = e.get();
    impl_->joints.push_back(std::move(e));
    impl_->UpdateJoint(*impl_->joints.back());
}

void PhysicsWorld::Remove(HingeJoint* j) {
    auto* e = static_cast<JointEntry*>(j->entry_);
    if (!e || j->world_ != this) return;
    if (e->constraint) impl_->world.removeConstraint(e->constraint.get());
    j->world_ = nullptr;
    j->entry_ = nullptr;
    std::erase_if(impl_->joints, [&](auto& p) { return p.get() == e; });
}

float PhysicsWorld::HingeAngle(const HingeJoint& j) const {
    auto* e = static_cast<JointEntry*>(j.entry_);
    if (!e || !e->constraint) return 0;
    return impl_->HingeSign() * e->constraint->getHingeAngle() * math::kRad2Deg;
}

float PhysicsWorld::HingeVelocity(const HingeJoint& j) const {
    auto* e = static_cast<JointEntry*>(j.entry_);
    if (!e || !e->constraint) return 0;
    btRigidBody& a = e->constraint->getRigidBodyA();
    btRigidBody& b = e->constraint->getRigidBodyB();
    btVector3 axis =
        a.getWorldTransform().getBasis() * e->constraint->getAFrame().getBasis().getColumn(2);
    return (a.getAngularVelocity() - b.getAngularVelocity()).dot(axis) * math::kRad2Deg;
}

bool PhysicsWorld::IsTouching(const Collider* a, const Collider* b) const {
    ColliderEntry* x = Impl::EntryOf(a);
    ColliderEntry* y = Impl::EntryOf(b);
    if (!x || !y || a->world_ != this || b->world_ != this) return false;
    return impl_->pairs.count(Impl::Key(x, y)) > 0;
}

std::vector<Collider*> PhysicsWorld::Touching(const Collider* c) const {
    std::vector<Collider*> out;
    ColliderEntry* e = Impl::EntryOf(c);
    if (!e || c->world_ != this) return out;
    std::vector<std::pair<std::uint64_t, Collider*>> found;
    for (auto& [key, state] : impl_->pairs) {
        if (key.first == e->seq && state.b)
            found.emplace_back(key.second, state.a == c ? state.b.Get() : state.a.Get());
        else if (key.second == e->seq && state.a)
            found.emplace_back(key.first, state.a == c ? state.b.Get() : state.a.Get());
    }
    std::sort(found.begin(), found.end(), [](auto& x, auto& y) { return x.first < y.first; });
    for (auto& f : found)
        if (f.second) out.push_back(f.second);
    return out;
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Log::Error("Physics.IgnoreLayerCollision: layers must be 0-31 (got " + std::to_string(a) +
                   ", " + std::to_string(b) + ")");
        return;
    }
    if (ignore) {
        impl_->layerMasks[a] &= ~LayerBit(b);
        impl_->layerMasks[b] &= ~LayerBit(a);
    } else {
        impl_->layerMasks[a] |= LayerBit(b);
        impl_->layerMasks[b] |= LayerBit(a);
    }
    impl_->syncedFrame = -1;  // re-register what changed before the next query
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return !(impl_->layerMasks[a] & LayerBit(b));
}

std::uint32_t PhysicsWorld::CollisionMask(int layer) const {
    return impl_->layerMasks[layer & 31];
}

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit* hit,
                           float maxDistance, int layerMask, bool hitTriggers) {
    impl_->EnsureSynced();
    float dist = std::min(maxDistance, kFarDistance);
    btVector3 dir = SafeDirection(direction);
    if (!(dist > 0) || dir.isZero()) return false;
    btVector3 from = ToBt(origin), to = from + dir * dist;
    ClosestRay cb(static_cast<std::uint32_t>(layerMask), hitTriggers);
    impl_->world.rayTest(from, to, cb);
    if (!cb.entry) return false;
    if (hit)
        impl_->FillHit(*hit, *cb.entry, from.lerp(to, cb.m_closestHitFraction), cb.normal,
                       cb.m_closestHitFraction * dist);
    return true;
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
    impl_->world.rayTest(from, to, cb);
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
    if (!(dist > 0) || dir.isZero() || !(radius > 0)) return false;
    btSphereShape sphere(radius);
    btTransform from(btQuaternion::getIdentity(), ToBt(origin));
    btTransform to(btQuaternion::getIdentity(), ToBt(origin) + dir * dist);
    ClosestSweep cb(static_cast<std::uint32_t>(layerMask), hitTriggers);
    impl_->world.convexSweepTest(&sphere, from, to, cb);
    if (!cb.entry) return false;
    impl_->FillHit(hit, *cb.entry, cb.point, cb.normal, cb.m_closestHitFraction * dist);
    return true;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vector3& center, float radius,
                                                   int layerMask, bool hitTriggers) {
    impl_->EnsureSynced();
    std::vector<Collider*> out;
    if (!(radius > 0)) return out;
    btSphereShape sphere(radius);
    btCollisionObject query;
    query.setCollisionShape(&sphere);
    query.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    OverlapCollector cb(&query, static_cast<std::uint32_t>(layerMask), hitTriggers);
    impl_->world.contactTest(&query, cb);
    std::sort(cb.found.begin(), cb.found.end(),
              [](ColliderEntry* a, ColliderEntry* b) { return a->seq < b->seq; });
    for (ColliderEntry* e : cb.found) out.push_back(e->collider);
    return out;
}

int PhysicsWorld::MoveController(CharacterController& cc, const Vector3& delta, bool& grounded) {
    grounded = false;
    Transform* t = cc.GetTransform();
    ColliderEntry* e = Impl::EntryOf(&cc);
    if (!e || !e->shape) {
        t->SetPosition(t->Position() + delta);
        return CharacterController::None;
    }
    impl_->EnsureSynced();
    auto* shape = static_cast<btConvexShape*>(e->shape.get());
    std::uint32_t mask = impl_->layerMasks[t->GetSceneObject()->Layer() & 31];
    const btCollisionObject* own = e->object.get();
    const btCollisionObject* ownBody = e->body && e->body->body ? e->body->body.get() : nullptr;
    btVector3 center = VolumePose(cc).getOrigin();
    btVector3 start = center;
    int flags = CharacterController::None;

    // Out of anything it was left inside of (a door closed on it, a body landed on it).
    for (int i = 0; i < kControllerIterations; ++i) {
        btCollisionObject probe;
        probe.setCollisionShape(shape);
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), center));
        OverlapCollector cb(&probe, mask, false);
        cb.ignore = own;
        cb.ignoreBody = ownBody;
        cb.collectPush = true;
        impl_->world.contactTest(&probe, cb);
        if (cb.found.empty() || cb.push.length2() < 1e-10f) break;
        center += cb.push;
    }

    float cosSlope = std::cos(cc.slopeLimit * math::kDeg2Rad);
    float skin = std::max(cc.skinWidth, 0.0f);
    btVector3 remaining = ToBt(delta);
    for (int i = 0; i < kControllerIterations; ++i) {
        float len = remaining.length();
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
        float back = along > 1e-3f ? skin / along : skin;
        float moved = std::max(0.0f, hitDist - back);
        center += dir * moved;
        btVector3 n = cb.normal.length2() > 0 ? cb.normal.normalized() : -dir;
        if (n.y() >= cosSlope) {
            flags |= CharacterController::Below;
            grounded = true;
        } else if (n.y() <= -0.7f) {
            flags |= CharacterController::Above;
        } else {
            flags |= CharacterController::Sides;
        }
        btVector3 rest = dir * (len - moved);
        rest -= n * rest.dot(n);
        remaining = rest;
    }
    Vector3 offset = FromBt(center - start);
    t->SetPosition(t->Position() + offset);
    if (e->object) {
        e->pose = VolumePose(cc);
        e->object->setWorldTransform(e->pose);
        impl_->world.updateSingleAabb(e->object.get());
    }
    return flags;
}

}  // namespace engine
