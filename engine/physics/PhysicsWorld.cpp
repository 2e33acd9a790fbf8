/*
 * Ties colliders, rigid bodies and hinge joints to their Bullet counterparts and runs the fixed
 * step over them. Each Add makes an entry owned by a list in Impl and leaves a raw pointer to it
 * in the component, so world_ and entry_ are set and cleared together. Adding or removing a body
 * also updates the colliders that move with it, and the compound is rebuilt where membership
 * changed. Touch queries read the pair map, whose keys are the seq numbers of the two entries.
 */
#include "engine/physics/PhysicsWorldImpl.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

// --- PhysicsWorld -----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Runtime& runtime)
    : Subsystem(runtime), impl_(std::make_unique<Impl>(runtime)) {}

// The pointers are cleared while the entries still exist; impl_ goes after this body, and its
// destructor takes the constraints, bodies and objects out of Bullet.
PhysicsWorld::~PhysicsWorld() {
    // Components that outlive the world (never, in a runtime) must not call back into it.
    for (auto& c : impl_->colliders) c->collider->world_ = nullptr, c->collider->entry_ = nullptr;
    for (auto& b : impl_->bodies) b->rb->world_ = nullptr, b->rb->entry_ = nullptr;
    for (auto& j : impl_->joints) j->joint->world_ = nullptr, j->joint->entry_ = nullptr;
}

void PhysicsWorld::FixedStep(float dt) {
    impl_->Sync(true);
    // Emptied before the step because the collision pass inside it gathers the overlaps anew.
    impl_->triggerTouches.clear();
    // With a substep limit of 0, Bullet advances by the whole dt in one step and carries no
    // remainder over: 0.02 in means 0.02 simulated.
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
    // Colliders and bodies draw from one rising counter, so a lower seq means an earlier arrival.
    e->seq = impl_->nextSeq++;
    c->world_ = this;
    c->entry_ = e.get();
    // Stays valid after the move below, which passes on ownership without moving the entry itself.
    ColliderEntry& ref = *e;
    impl_->colliders.push_back(std::move(e));
    impl_->UpdateCollider(ref);
    if (ref.body && ref.body->needsRebuild) impl_->RebuildBody(*ref.body);
}

void PhysicsWorld::Remove(Collider* c) {
    ColliderEntry* e = Impl::EntryOf(c);
    if (!e || c->world_ != this) return;
    // Read before Detach, which works on the same entry; the compound is then rebuilt without this
    // collider.
    BodyEntry* body = e->inCompound ? e->body : nullptr;
    impl_->Detach(*e);
    if (body) impl_->RebuildBody(*body);
    c->world_ = nullptr;
    c->entry_ = nullptr;
    std::unique_ptr<ColliderEntry> owned;
    auto& list = impl_->colliders;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == e; });
    // The entry leaves the list but lives in `owned` until the function returns, since DropPairs
    // still needs it. World_ and entry_ are already null, so a hook asking IsTouching about this
    // collider gets false.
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
    // Set before the colliders are updated, because BodyFor finds a body's entry through this
    // pointer.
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
        // Bullet constraints hold references to their bodies, so the joints must go before the
        // body is freed.
        impl_->DropJoints(b->body.get());
        impl_->world.removeRigidBody(b->body.get());
        b->body.reset();
    }
    rb->world_ = nullptr;
    rb->entry_ = nullptr;
    std::unique_ptr<BodyEntry> owned;
    auto& list = impl_->bodies;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == b; });
    // Keeps the entry, with its compound and retired shapes, alive while the loop below moves its
    // colliders off it.
    owned = std::move(*it);
    list.erase(it);
    // Its colliders stay in the world on their own (or join a body further up).
    for (auto& e : impl_->colliders)
        if (e->body == b) {
            // The compound goes with the body; the collider joins the world on its own (or a
            // body further up).
            if (e->object) {
                // Bullet's world holds a raw pointer to the object, so it is taken out before
                // being freed.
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
    // Taken out of Bullet first, as erasing the entry frees the constraint.
    if (e->constraint) impl_->world.removeConstraint(e->constraint.get());
    j->world_ = nullptr;
    j->entry_ = nullptr;
    std::erase_if(impl_->joints, [&](auto& p) { return p.get() == e; });
}

// In degrees, or 0 while the joint has no constraint: a quarter turn, about 1.571 radians, gives
// 90.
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
    // Bullet's hinge turns about the z axis of its frame, here column 2 of A's frame, rotated into
    // world space by A's pose.
    btVector3 axis =
        a.getWorldTransform().getBasis() * e->constraint->getAFrame().getBasis().getColumn(2);
    // Spin of A relative to B along the axis: 2 rad/s against 0.5 leaves 1.5, about 86 degrees per
    // second.
    return (a.getAngularVelocity() - b.getAngularVelocity()).dot(axis) * math::kRad2Deg;
}

bool PhysicsWorld::IsTouching(const Collider* a, const Collider* b) const {
    ColliderEntry* x = Impl::EntryOf(a);
    ColliderEntry* y = Impl::EntryOf(b);
    if (!x || !y || a->world_ != this || b->world_ != this) return false;
    return impl_->pairs.count(Impl::Key(x, y)) > 0;
}

// Scans the whole pair map. For a collider with seq 5, the keys (2, 5) and (5, 9) yield the
// colliders 2 and 9, in that order. Which side of the state holds `c` is checked separately from
// the key, and partners whose Ref has gone empty are skipped.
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
        // Both masks change because PairFilter needs each side to accept the other: ignoring 3 and
        // 5 clears bit 5 in mask 3 and bit 3 in mask 5.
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
    // One mask is enough, since IgnoreLayerCollision writes both sides alike.
    return !(impl_->layerMasks[a] & LayerBit(b));
}

std::uint32_t PhysicsWorld::CollisionMask(int layer) const {
    // Out-of-range layers wrap instead of failing: 33 reads the mask of layer 1.
    return impl_->layerMasks[layer & 31];
}

}  // namespace engine
