// The world catching up with the scene before each step and query, and dynamic bodies writing
// their poses back after it.

#include "engine/physics/PhysicsWorldImpl.h"

#include <algorithm>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

// Works on an entry in either form, or in neither. The object leaves the world before it is freed,
// because the world holds only a raw pointer to it. A compound member is merely struck from the
// list here: the compound keeps naming its shape until RebuildBody, so the shape must outlive this
// call.
void PhysicsWorld::Impl::Detach(ColliderEntry& e) {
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

// Reads the fields UpdateCollider has just filled in, so it must run after them. A compound member
// gets no collision object of its own; its body picks it up at the next rebuild.
void PhysicsWorld::Impl::Attach(ColliderEntry& e) {
    if (!e.shape) return;
    if (e.inCompound) {
        e.body->members.push_back(&e);
        e.body->needsRebuild = true;
        return;
    }
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(e.shape.get());
    // A separate collider that belongs to a body, such as a trigger, follows that body and so
    // counts as kinematic rather than static.
    int flags = (e.body || e.collider->IsKinematicVolume()) ? btCollisionObject::CF_KINEMATIC_OBJECT
                                                            : btCollisionObject::CF_STATIC_OBJECT;
    if (e.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    obj->setCollisionFlags(flags);
    obj->setActivationState(DISABLE_DEACTIVATION);
    obj->setUserPointer(&e);
    // The tag tells what the user pointer refers to: a ColliderEntry here, a BodyEntry under
    // kBodyTag.
    obj->setUserIndex(kColliderTag);
    e.pose = VolumePose(*e.collider);
    obj->setWorldTransform(e.pose);
    world.addCollisionObject(obj.get(), static_cast<int>(e.group), static_cast<int>(e.mask));
    e.object = std::move(obj);
}

void PhysicsWorld::Impl::UpdateCollider(ColliderEntry& e) {
    Collider& c = *e.collider;
    BodyEntry* body = BodyFor(c);
    bool trigger = c.IsTriggerVolume();
    bool inCompound = body && !trigger && c.CanJoinCompound();
    // Mirroring does not change the size: a scale of (-2, 1, 1) gives (2, 1, 1) and therefore the
    // same key.
    Vector3 scale = glm::abs(c.GetTransform()->LossyScale());
    std::vector<double>& key = keyScratch;
    key.clear();
    c.ShapeKey(key);
    // Scale is baked into the shape, so it belongs to the key and a resize alone rebuilds the
    // shape.
    key.insert(key.end(), {scale.x, scale.y, scale.z});
    int layer = c.GetSceneObject()->Layer();
    std::uint32_t group = c.IsSolidToOthers() ? LayerBit(layer) : 0u;
    // The mask keeps the index within 0 to 31; layer 33 would read entry 1.
    std::uint32_t mask = c.IsSolidToOthers() ? layerMasks[layer & 31] : 0u;
    bool shapeChanged = !e.hasKey || key != e.key;
    bool attached = e.object || e.inCompound;
    if (!attached || shapeChanged || body != e.body || inCompound != e.inCompound ||
        trigger != e.trigger || layer != e.layer || group != e.group || mask != e.mask) {
        // Taken before Detach clears inCompound and before e.body is replaced, since the shape has
        // to be retired with the body whose compound used it.
        BodyEntry* oldBody = e.inCompound ? e.body : nullptr;
        Detach(e);
        if (shapeChanged) {
            // The old compound names the old shape until its body is rebuilt.
            if (oldBody && e.shape) oldBody->retired.push_back(std::move(e.shape));
            e.shape = c.BuildShape(scale);
            e.convex = e.shape && e.shape->isConvex();
            e.key.swap(key);  // the scratch takes the old key, cleared before its next use
            e.hasKey = true;
        }
        e.body = body;
        e.inCompound = inCompound;
        e.trigger = trigger;
        e.layer = layer;
        e.group = group;
        e.mask = mask;
        e.listens = Listens(c);
        Attach(e);
        return;
    }
    const std::uint32_t listens = Listens(c);
    // Only newly set bits count: going from 100 to 101 gives 001 and refinds pairs, while going
    // from 101 to 100 gives zero and leaves them alone.
    const bool listensToMore = (listens & ~e.listens) != 0;
    e.listens = listens;
    if (listensToMore) RefindPairs(e);
    // Compound members have no object here; UpdateBody moves them as children of their body.
    if (e.object) {
        btTransform pose = VolumePose(c);
        if (!SamePose(pose, e.pose)) {
            e.pose = pose;
            e.object->setWorldTransform(pose);
            // Refreshes the box at once, so that a query made before the next step finds the
            // collider at its new place.
            world.updateSingleAabb(e.object.get());
        }
    }
}

// Replacing the broadphase proxy discards its pairs and sends them through filtering again. For a
// compound member this covers the whole body. A body not built yet needs nothing, as its pairs are
// formed when it is added.
void PhysicsWorld::Impl::RefindPairs(ColliderEntry& e) {
    btCollisionObject* o = e.object                                 ? e.object.get()
                           : e.inCompound && e.body && e.body->body ? e.body->body.get()
                                                                    : nullptr;
    if (!o || !o->getBroadphaseHandle()) return;
    world.refreshBroadphaseProxy(o);
    // The new proxy's box lacks the contact margin every other box has.
    world.updateSingleAabb(o);
}

// A constraint refers directly to its bodies, so it has to go before either is destroyed. The
// stored frames stay in the entry, which lets UpdateJoint recreate the hinge with the same zero
// angle.
void PhysicsWorld::Impl::DropJoints(const btRigidBody* body) {
    for (auto& j : joints)
        if (j->constraint && (j->builtA == body || j->builtB == body)) {
            world.removeConstraint(j->constraint.get());
            j->constraint.reset();
        }
}

// Gives the collider's pose in body space, from scene transforms only. With no rotation, a body at
// x = 10 and a collider at x = 12 give a child at x = 2.
btTransform PhysicsWorld::Impl::MemberPose(const BodyEntry& b, const ColliderEntry& m) const {
    btTransform bodyPose = ObjectPose(*b.rb->GetTransform());
    return bodyPose.inverse() * VolumePose(*m.collider);
}

// Tears down in dependency order: joints, then body, then compound. Velocities come from the
// component, so they survive the new body along with any change made since the last write-back.
void PhysicsWorld::Impl::RebuildBody(BodyEntry& b) {
    Rigidbody& rb = *b.rb;
    Vector3 velocity = rb.velocity, angular = rb.angularVelocity;
    if (b.body) {
        DropJoints(b.body.get());
        world.removeRigidBody(b.body.get());
        b.body.reset();
    }
    b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.members.size()));
    // Children are added in member order, so child i is members[i]; UpdateBody relies on that
    // index.
    for (ColliderEntry* m : b.members) {
        m->pose = MemberPose(b, *m);
        b.compound->addChildShape(m->pose, m->shape.get());
    }
    // The assignment above destroyed the old compound, so nothing names the retired shapes any
    // more.
    b.retired.clear();
    btCollisionShape* shape = b.compound.get();
    if (b.members.empty()) {
        // A body whose colliders are all triggers still moves; it just touches nothing.
        if (!b.placeholder) b.placeholder = std::make_unique<btSphereShape>(0.05f);
        shape = b.placeholder.get();
    }
    b.kinematic = rb.isKinematic;
    // Bullet treats zero mass as immovable, so a dynamic body with a mass of 0 or less gets 0.001
    // instead.
    b.mass = rb.mass > 0 ? rb.mass : 1e-3f;
    btScalar mass = b.kinematic ? 0 : b.mass;
    btVector3 inertia(0, 0, 0);
    if (!b.kinematic) shape->calculateLocalInertia(mass, inertia);
    // With no motion state, Bullet's own world transform is the pose that UpdateBody sets and
    // WriteBack reads.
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
    // The first member's layer decides the filter for the whole body; SumPieces gathers the layers
    // of all members. A body without members gets zero for both and so matches no layer.
    int layer = b.members.empty() ? 0 : b.members.front()->layer;
    b.group = b.members.empty() ? 0u : LayerBit(layer);
    b.mask = b.members.empty() ? 0u : layerMasks[layer & 31];
    // These three record what the component and the new body agree on, so the comparisons in
    // UpdateBody don't take the rebuild for a change from outside.
    b.written = info.m_startWorldTransform;
    b.velocity = velocity;
    b.angularVelocity = angular;
    world.addRigidBody(b.body.get(), static_cast<int>(b.group), static_cast<int>(b.mask));
    // Must follow addRigidBody, which hands the world's gravity to a dynamic body and would
    // overwrite the setting of one that has gravity off.
    ApplyBodySettings(b);
    SumPieces(b);
    b.needsRebuild = false;
}

// Runs on every sync, not just on a rebuild, because a member's hooks can change without one. No
// members leaves convexPieces true and both bit sets zero.
void PhysicsWorld::Impl::SumPieces(BodyEntry& b) {
    b.convexPieces = true;
    b.pieceLayers = b.pieceListens = 0;
    for (const ColliderEntry* m : b.members) {
        b.convexPieces = b.convexPieces && m->convex;
        b.pieceLayers |= LayerBit(m->layer);
        b.pieceListens |= m->listens;
    }
}

void PhysicsWorld::Impl::ApplyBodySettings(BodyEntry& b) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    // A factor of 0 cancels motion along that axis, and 1 leaves it free.
    body.setLinearFactor(btVector3(rb.freezePositionX ? 0 : 1, rb.freezePositionY ? 0 : 1,
                                   rb.freezePositionZ ? 0 : 1));
    body.setAngularFactor(btVector3(rb.freezeRotationX ? 0 : 1, rb.freezeRotationY ? 0 : 1,
                                    rb.freezeRotationZ ? 0 : 1));
    body.setDamping(math::Clamp(rb.drag, 0.0f, 1.0f), math::Clamp(rb.angularDrag, 0.0f, 1.0f));
    if (rb.useGravity) {
        // The flag decides whether the world's gravity reaches this body, so it is switched
        // together with the body's own value.
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(ToBt(gravity));
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
}

// Pose and velocity are compared with the values last exchanged, not with the live simulation, so
// only changes made on the scene side are pushed. Each push also wakes the body, since a sleeping
// one would ignore it.
void PhysicsWorld::Impl::UpdateBody(BodyEntry& b, bool applyForces) {
    Rigidbody& rb = *b.rb;
    if (rb.isKinematic != b.kinematic) b.needsRebuild = true;
    if (!b.members.empty()) {
        int layer = b.members.front()->layer;
        if (LayerBit(layer) != b.group || layerMasks[layer & 31] != b.mask) b.needsRebuild = true;
    }
    // A mass of 0 or less never asks for a rebuild; otherwise it would differ from the stored
    // 0.001 on every sync.
    if (!b.kinematic && rb.mass > 0 && rb.mass != b.mass) b.needsRebuild = true;
    if (b.needsRebuild) RebuildBody(b);
    ApplyBodySettings(b);
    SumPieces(b);  // its colliders' hooks were brought up to date just before
    btRigidBody& body = *b.body;
    // Members that moved inside the body (animated children) move their compound child.
    bool childMoved = false;
    for (size_t i = 0; i < b.members.size(); ++i) {
        btTransform local = MemberPose(b, *b.members[i]);
        if (!SamePose(local, b.members[i]->pose)) {
            b.members[i]->pose = local;
            // False puts off the bounds, which are then recomputed once after the loop however
            // many children moved.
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
    // If the last write-back stored (0, -3, 0) and the component now holds (0, 5, 0), the new
    // value is sent. If they are equal, Bullet's velocity is left alone.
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
    // Comes after the velocity assignment, which would otherwise wipe out the impulse. Syncs made
    // without applyForces leave the pending sums in place for a later one.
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

// Kinematic bodies are skipped because the scene drives them. An unmoved pose is not written,
// which leaves the transform untouched.
void PhysicsWorld::Impl::WriteBack() {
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
        // Both copies take the same value, so the next UpdateBody sees a difference only if
        // something else changed the component.
        b.rb->velocity = b.velocity = FromBt(b.body->getLinearVelocity());
        b.rb->angularVelocity = b.angularVelocity = FromBt(b.body->getAngularVelocity());
    }
}

// Relies on bodies being up to date, since it stores raw pointers to them. If a needed body is
// absent the constraint is dropped, but its frames remain for when the body returns.
void PhysicsWorld::Impl::UpdateJoint(JointEntry& j) {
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
    if (j.constraint &&
        (j.builtA != a->body.get() || j.builtB != (b ? b->body.get() : nullptr) || paramsChanged)) {
        world.removeConstraint(j.constraint.get());
        j.constraint.reset();
    }
    if (!j.constraint) {
        // A constraint lost to a body rebuild reuses its old frames, so limits still count from
        // the original angle. Only a new anchor, axis or connected body resets that zero.
        if (!j.hasFrames || paramsChanged) {
            // Frames from the current pose: the angle counts from here.
            Transform* t = hj.GetTransform();
            Vector3 axis = math::Normalized(hj.axis);
            if (axis == Vector3(0)) axis = {1, 0, 0};
            // Bullet bodies carry no scale, so it is applied here: an anchor at x = 1 under a
            // scale of 2 becomes x = 2.
            Vector3 pivot = hj.anchor * t->LossyScale();
            btVector3 ax = ToBt(axis);
            // The helper axis must not be parallel to the hinge axis, or the cross product would
            // be zero. Axis (0, 1, 0) therefore uses x, while (1, 0, 0) uses y and gives (0, 0,
            // 1).
            btVector3 perp = std::fabs(axis.y) < 0.9f ? ax.cross(btVector3(0, 1, 0))
                                                      : ax.cross(btVector3(1, 0, 0));
            perp.normalize();
            btVector3 third = ax.cross(perp);
            // The columns are perp, third and axis, because Bullet's hinge turns about the z axis
            // of its frame.
            btMatrix3x3 basis(perp.x(), third.x(), ax.x(), perp.y(), third.y(), ax.y(), perp.z(),
                              third.z(), ax.z());
            j.frameA = btTransform(basis, ToBt(pivot));
            // Both frames describe the same place in the world at this moment, which makes the
            // present angle zero. Without a second body, frame B is simply the world frame.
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
        // True turns off collisions between the two linked bodies.
        world.addConstraint(j.constraint.get(), true);
    }
    btHingeConstraint& c = *j.constraint;
    if (hj.useLimits) {
        // Limits given in reverse still work: 90 and -90 become about -1.57 to 1.57 radians.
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

// The order matters. Gravity comes first because body settings read it; colliders then mark bodies
// for rebuilding; bodies are rebuilt before joints, which need the final Bullet bodies.
void PhysicsWorld::Impl::Sync(bool applyForces) {
    Vector3 g = Physics::gravity;
    // hasGravity forces the first hand-over even if the value equals the initial one.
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

// Syncs only if none has happened this frame, so repeated queries don't repeat the work. Passing
// false keeps pending forces for the step.
void PhysicsWorld::Impl::EnsureSynced() {
    if (syncedFrame != runtime.GetTime().frameCount) Sync(false);
}

}  // namespace engine
