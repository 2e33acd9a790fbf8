// Touching pairs: what touches after each step, compared with the last, delivered as enter and
// exit hooks to both sides.

#include "engine/physics/PhysicsWorldImpl.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

// A convex piece of a collision object, placed in the world.
struct Leaf {
    // Touches are recorded per collider, so each piece of a compound carries its own member's
    // entry rather than the body's.
    ColliderEntry* entry;
    const btConvexShape* shape;
    btTransform pose;
};

// The convex pieces of an object: itself, or the children of a body's compound. False when a
// piece is not convex (a triangle mesh), which Bullet's own narrow phase then handles.
bool ConvexLeaves(const btCollisionObject* o, std::vector<Leaf>& out) {
    // On a false return `out` may already hold some pieces; TestTriggerPair clears both lists
    // before it uses them again.
    const btCollisionShape* shape = o->getCollisionShape();
    if (o->getUserIndex() == kColliderTag) {
        if (!shape->isConvex()) return false;
        out.push_back({static_cast<ColliderEntry*>(o->getUserPointer()),
                       static_cast<const btConvexShape*>(shape), o->getWorldTransform()});
        return true;
    }
    if (o->getUserIndex() != kBodyTag) return false;
    auto* body = static_cast<BodyEntry*>(o->getUserPointer());
    if (body->members.empty()) return true;  // only a placeholder: touches nothing
    if (!shape->isCompound()) return false;
    auto* compound = static_cast<const btCompoundShape*>(shape);
    // RebuildBody adds child i from member i, but the two lists can differ in length while a
    // rebuild is pending. The smaller count keeps both indices in range.
    const int n = std::min(compound->getNumChildShapes(), static_cast<int>(body->members.size()));
    for (int i = 0; i < n; ++i) {
        const btCollisionShape* child = compound->getChildShape(i);
        if (!child->isConvex()) return false;
        out.push_back({body->members[i], static_cast<const btConvexShape*>(child),
                       o->getWorldTransform() * compound->getChildTransform(i)});
    }
    return true;
}

// Whether two convex pieces overlap or lie within kTouchDistance of each other, counting their
// margins as Bullet's contact points do.
bool Touch(const Leaf& a, const Leaf& b) {
    btVector3 minA, maxA, minB, maxB;
    a.shape->getAabb(a.pose, minA, maxA);
    b.shape->getAabb(b.pose, minB, maxB);
    const btVector3 slack(kTouchDistance, kTouchDistance, kTouchDistance);
    // A cheap box test first. Widening one box is enough, because the gap between the two is
    // counted once.
    if (!TestAabbAgainstAabb2(minA - slack, maxA + slack, minB, maxB)) return false;
    // The solver needs a starting direction that is not zero; pieces with the same centre fall
    // back to the x axis.
    btVector3 guess = b.pose.getOrigin() - a.pose.getOrigin();
    if (guess.length2() < 1e-12f) guess = btVector3(1, 0, 0);
    btGjkEpaSolver2::sResults r;
    if (!btGjkEpaSolver2::Distance(a.shape, a.pose, b.shape, b.pose, guess, r))
        return true;  // inside each other (or too close to tell)
    // The solver measures between the shapes without their margins, so both are taken off. Cores
    // 0.09 apart with margins of 0.04 each leave a gap of 0.01.
    return r.distance - a.shape->getMargin() - b.shape->getMargin() <= kTouchDistance;
}

// The layers of an object's convex pieces and those their trigger hooks listen to, as
// ConvexLeaves would find them; false when a piece is not convex. Read from the entries, not
// the shapes: the broadphase asks for every pair it meets.
bool ConvexHookLayers(const btCollisionObject* o, std::uint32_t& layers, std::uint32_t& listens) {
    layers = listens = 0;
    if (o->getUserIndex() == kColliderTag) {
        auto* e = static_cast<const ColliderEntry*>(o->getUserPointer());
        if (!e->convex) return false;
        layers = LayerBit(e->layer);
        listens = e->listens;
        return true;
    }
    if (o->getUserIndex() != kBodyTag) return false;
    auto* body = static_cast<const BodyEntry*>(o->getUserPointer());
    layers = body->pieceLayers;
    listens = body->pieceListens;
    return body->convexPieces;
}

// Attach sets this flag on trigger colliders. UpdateCollider keeps triggers out of compounds, so a
// trigger is a collision object of its own even when it belongs to a body.
bool IsTriggerObject(const btCollisionObject* o) {
    return (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

// A trigger pair in which neither side's hooks listen to the other's layers.
bool NobodyListens(const btCollisionObject* o0, const btCollisionObject* o1) {
    std::uint32_t layers0, listens0, layers1, listens1;
    return ConvexHookLayers(o0, layers0, listens0) && ConvexHookLayers(o1, layers1, listens1) &&
           !(listens0 & layers1) && !(listens1 & layers0);
}

}  // namespace

bool PairFilter::HookLayers(const btBroadphaseProxy* proxy, std::uint32_t& layers,
                            std::uint32_t& listens) {
    return ConvexHookLayers(static_cast<const btCollisionObject*>(proxy->m_clientObject), layers,
                            listens);
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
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
    if (staticSolid(o0) && staticSolid(o1)) return false;
    return !((IsTriggerObject(o0) || IsTriggerObject(o1)) && NobodyListens(o0, o1));
}

// Bullet calls this for overlapping broadphase pairs. It is static, so the world is reached
// through the dispatcher, which must therefore be a WorldDispatcher. Solid pairs, and trigger
// pairs with a piece that is not convex, go on to Bullet's own callback.
void PhysicsWorld::Impl::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                      const btDispatcherInfo& info) {
    auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (IsTriggerObject(o0) || IsTriggerObject(o1)) {
        Impl& impl = *static_cast<WorldDispatcher&>(dispatcher).impl;
        if (impl.TestTriggerPair(pair)) return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

bool PhysicsWorld::Impl::TestTriggerPair(btBroadphasePair& pair) {
    auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    auto dropStale = [&] {
        if (!pair.m_algorithm) return;
        // Left over from before the pair became a trigger pair: its contact points are stale.
        pair.m_algorithm->~btCollisionAlgorithm();
        dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
        pair.m_algorithm = nullptr;
    };
    // Left from before a side stopped listening; the broadphase turns such pairs down.
    if (NobodyListens(o0, o1)) {
        dropStale();
        return true;
    }
    thread_local std::vector<Leaf> first, second;
    first.clear();
    second.clear();
    if (!ConvexLeaves(o0, first) || !ConvexLeaves(o1, second)) return false;
    dropStale();
    if (!dispatcher.needsCollision(o0, o1)) return true;
    for (const Leaf& a : first)
        for (const Leaf& b : second) {
            if (!a.entry || !b.entry || a.entry == b.entry) continue;
            if (a.entry->body && a.entry->body == b.entry->body) continue;
            if (!(a.entry->listens & LayerBit(b.entry->layer)) &&
                !(b.entry->listens & LayerBit(a.entry->layer)))
                continue;  // a body's collider nobody listens to, beside one that is
            if (Touch(a, b)) triggerTouches.emplace_back(a.entry, b.entry);
        }
    return true;
}

// A trigger pair whose hooks would all turn the other side away is never made: a guard's
// pick-up sensor listens only for objects, and would otherwise meet every guard nearby.
// Disabled components count too, so that switching one on finds what is already inside.
std::uint32_t PhysicsWorld::Impl::Listens(const Collider& c) {
    std::uint32_t layers = 0;
    SceneObject* own = c.GetSceneObject();
    for (auto& comp : own->Components()) layers |= comp->TriggerLayers();
    if (Rigidbody* rb = c.AttachedRigidbody()) {
        SceneObject* bodyObject = rb->GetSceneObject();
        if (bodyObject != own)
            for (auto& comp : bodyObject->Components()) layers |= comp->TriggerLayers();
    }
    return layers;
}

// Everything that receives the hooks of collider `c`.
std::vector<Ref<Component>> PhysicsWorld::Impl::Receivers(const Collider& c) {
    // Held as Ref because a hook may destroy components further down the list; Deliver checks each
    // one again just before calling it.
    std::vector<Ref<Component>> out;
    SceneObject* own = c.GetSceneObject();
    for (auto& comp : own->Components()) out.emplace_back(comp.get());
    if (Rigidbody* rb = c.AttachedRigidbody()) {
        SceneObject* bodyObject = rb->GetSceneObject();
        // When collider and body sit on the same object its components are already listed, and a
        // second pass would call their hooks twice.
        if (bodyObject != own)
            for (auto& comp : bodyObject->Components()) out.emplace_back(comp.get());
    }
    return out;
}

// Builds the contact as `self` sees it. The event is stored from the side of `a`, so the copy for
// `b` is flipped: normals then point towards `self` on both sides. With `a` at rest and `b` moving
// at (0,-3,0), `a` is told (0,-3,0) and `b` (0,3,0).
Collision PhysicsWorld::Impl::MakeCollision(Collider* self, Collider* other, const Event& ev,
                                            bool flip) {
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

// Calls the hooks of both sides, `a` first. Exits are delivered even when a collider has left the
// world, as long as it still exists; enters need both in the world and the pair still recorded.
void PhysicsWorld::Impl::Deliver(const Event& ev) {
    Collider* a = ev.a.Get();
    Collider* b = ev.b.Get();
    if (!a || !b) return;
    if (ev.enter) {
        // A collider that left while earlier hooks ran takes no new contacts.
        if (a->world_ == nullptr || b->world_ == nullptr) return;
        auto key = Key(EntryOf(a), EntryOf(b));
        // An earlier hook may have dropped the pair through DropPairs; an enter sent now would
        // have no later exit to match it.
        if (!pairs.count(key)) return;
    }
    auto send = [&](Collider* self, Collider* other, bool flip) {
        Collision col;
        if (!ev.trigger) col = MakeCollision(self, other, ev, flip);
        for (auto& r : Receivers(*self)) {
            Component* comp = r.Get();
            // Tested right before the call, since an earlier hook may have disabled or destroyed
            // this component.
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
            // `self` and `other` are raw pointers, so delivery stops as soon as a hook has
            // destroyed either collider.
            if (!ev.a || !ev.b) return;
        }
    };
    send(a, b, false);
    if (ev.a && ev.b) send(b, a, true);
}

// The lower sequence number comes first, so both orders of a pair give one key: 7 and 3 become (3,
// 7) either way.
std::pair<std::uint64_t, std::uint64_t> PhysicsWorld::Impl::Key(const ColliderEntry* x,
                                                                const ColliderEntry* y) {
    return x->seq < y->seq ? std::make_pair(x->seq, y->seq) : std::make_pair(y->seq, x->seq);
}

// Linear velocity of the body, without the part its spin adds at the contact point. A collider
// without a built body counts as standing still.
Vector3 PhysicsWorld::Impl::VelocityOf(const ColliderEntry& e) const {
    return e.body && e.body->body ? FromBt(e.body->body->getLinearVelocity()) : Vector3(0);
}

// Gathers what touches now, compares it with `pairs`, and brings `pairs` up to date before the
// first hook runs. Hooks may change the world and `pairs` with it, so they are called from a
// separate event list, exits before enters.
void PhysicsWorld::Impl::UpdatePairs() {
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
            // Bullet keeps contact points for shapes that are close but still apart, so the
            // distance decides what counts as touching.
            if (pt.getDistance() > kTouchDistance) continue;
            ColliderEntry* a = Resolve(m->getBody0(), pt.m_index0);
            ColliderEntry* b = Resolve(m->getBody1(), pt.m_index1);
            if (!a || !b || a == b) continue;
            if (a->body && a->body == b->body) continue;
            bool trigger = a->trigger || b->trigger;
            // Two solid colliders of which neither is dynamic report no collision; trigger pairs
            // are reported whatever moves them.
            if (!trigger && !IsDynamic(*a) && !IsDynamic(*b)) continue;
            auto key = Key(a, b);
            // The first point found for a pair settles which collider is `a`; later points,
            // perhaps from a manifold with the bodies the other way round, are turned to match.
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
    // A pair already found through a manifold keeps that entry and its contacts; the others are
    // added without contacts.
    for (auto [a, b] : triggerTouches) now.try_emplace(Key(a, b), Now{a, b, {}});
    triggerTouches.clear();
    std::vector<Event> events;
    for (auto it = pairs.begin(); it != pairs.end();) {
        auto found = now.find(it->first);
        // A pair that still touches but has changed between solid and trigger is ended here and,
        // being erased, begins again in the next loop as the new kind.
        bool trigger = found != now.end() && (found->second.a->trigger || found->second.b->trigger);
        if (found == now.end() || trigger != it->second.trigger) {
            // Uses the stored kind, not the current one, so the exit goes to the same sort of hook
            // as the enter did.
            events.push_back({it->second.a, it->second.b, it->second.trigger, false, {}, {}});
            it = pairs.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [key, n] : now) {
        // Pairs that were already touching get no event, and their fresh contacts are dropped.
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
void PhysicsWorld::Impl::DropPairs(ColliderEntry& e) {
    std::vector<Event> events;
    for (auto it = pairs.begin(); it != pairs.end();) {
        if (it->first.first == e.seq || it->first.second == e.seq) {
            events.push_back({it->second.a, it->second.b, it->second.trigger, false, {}, {}});
            it = pairs.erase(it);
        } else {
            ++it;
        }
    }
    // Sent after the loop because a hook may change `pairs`, which would upset the iterator.
    for (const Event& ev : events) Deliver(ev);
}

}  // namespace engine
