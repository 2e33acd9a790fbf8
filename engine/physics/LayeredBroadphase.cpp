#include "engine/physics/LayeredBroadphase.h"

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

#include <algorithm>

namespace engine {

namespace {
// How far a moved box is grown in its ray tree, so that small steps do not re-insert it.
constexpr btScalar kTreeMargin = 0.05f;
// The stage of a sensor kept out of Bullet's trees, past those Bullet uses (0 to STAGECOUNT).
constexpr int kSensorStage = btDbvtBroadphase::STAGECOUNT + 1;

// Hands the objects of a tree walk to a query's callback (a ray's is a box query's too).
struct Reporter : btDbvt::ICollide {
    btBroadphaseAabbCallback& cb;
    explicit Reporter(btBroadphaseAabbCallback& c) : cb(c) {}
    void Process(const btDbvtNode* leaf) override {
        cb.process(static_cast<btBroadphaseProxy*>(leaf->data));
    }
};
}  // namespace

LayeredBroadphase::LayeredBroadphase() {
    // New pairs are looked for once a step, the moving tree against both trees, rather than by
    // one tree query for every box that moved: in a room of walking guards each query met
    // every guard and sensor around it, twice for each pair (once for each side's move). A
    // level of few movers pays a fraction of a per cent for it.
    m_deferedcollide = true;
}
LayeredBroadphase::~LayeredBroadphase() = default;

btBroadphaseProxy* LayeredBroadphase::createProxy(const btVector3& aabbMin,
                                                  const btVector3& aabbMax, int shapeType,
                                                  void* userPtr, int collisionFilterGroup,
                                                  int collisionFilterMask,
                                                  btDispatcher* dispatcher) {
    btBroadphaseProxy* proxy =
        btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup,
                                      collisionFilterMask, dispatcher);
    ++changes_;
    // An object no ray can see (a trigger has no group) needs no ray tree.
    const auto group = static_cast<std::uint32_t>(collisionFilterGroup);
    if (group == 0) return proxy;
    auto it = std::find_if(groups_.begin(), groups_.end(),
                           [&](const auto& g) { return g->group == group; });
    if (it == groups_.end()) {
        groups_.push_back(std::make_unique<GroupTree>());
        groups_.back()->group = group;
        it = groups_.end() - 1;
    }
    GroupTree* tree = it->get();
    const btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
    leaves_[proxy] = {tree, tree->tree.insert(box, proxy), all_.insert(box, proxy)};
    tree->joined = allJoined_ = true;
    if (KeepsApart(proxy)) MakeSensor(static_cast<btDbvtProxy*>(proxy), box);
    return proxy;
}

void LayeredBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    ++changes_;
    if (auto it = leaves_.find(proxy); it != leaves_.end()) {
        it->second.tree->tree.remove(it->second.node);
        all_.remove(it->second.inAll);
        it->second.tree->joined = allJoined_ = true;
        leaves_.erase(it);
    }
    auto* dbvtProxy = static_cast<btDbvtProxy*>(proxy);
    if (dbvtProxy->stage == kSensorStage) return DestroySensor(dbvtProxy, dispatcher);
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

bool LayeredBroadphase::KeepsApart(const btBroadphaseProxy* proxy) const {
    // A standing trigger stays: Bullet sets it among the standing objects, where only what
    // moves looks for it, while a sensor kept apart looks for its pairs every step.
    std::uint32_t layers = 0, listens = 0;
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!hooks_ || !o) return false;
    const int flags = o->getCollisionFlags();
    return (flags & btCollisionObject::CF_NO_CONTACT_RESPONSE) &&
           !(flags & btCollisionObject::CF_STATIC_OBJECT) && hooks_(proxy, layers, listens) &&
           listens != ~0u;
}

void LayeredBroadphase::MakeSensor(btDbvtProxy* proxy, const btDbvtVolume& box) {
    // Out of the tree and the list of moving objects Bullet put it in.
    m_sets[0].remove(proxy->leaf);
    btDbvtProxy*& list = m_stageRoots[proxy->stage];
    if (proxy->links[0])
        proxy->links[0]->links[1] = proxy->links[1];
    else
        list = proxy->links[1];
    if (proxy->links[1]) proxy->links[1]->links[0] = proxy->links[0];
    proxy->links[0] = proxy->links[1] = nullptr;
    proxy->leaf = sensorTree_.insert(box, proxy);
    proxy->stage = kSensorStage;
    sensors_.push_back(proxy);
}

void LayeredBroadphase::DestroySensor(btDbvtProxy* proxy, btDispatcher* dispatcher) {
    sensorTree_.remove(proxy->leaf);
    sensors_.erase(std::find(sensors_.begin(), sensors_.end(), proxy));
    m_paircache->removeOverlappingPairsContainingProxy(proxy, dispatcher);
    btAlignedFree(proxy);
    m_needcleanup = true;
}

void LayeredBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin,
                                const btVector3& aabbMax, btDispatcher* dispatcher) {
    // The world sends every object's box every step, walls included, and Bullet takes each
    // for a move: nothing would ever come to stand in its tree of standing objects, and every
    // moving object would be tested against the walls among the walkers. A box that did not
    // change is no move (it overlaps exactly what it overlapped), so an object left alone for
    // a few steps goes over to the standing tree as Bullet means it to.
    if (proxy->m_aabbMin == aabbMin && proxy->m_aabbMax == aabbMax) return;
    if (auto it = leaves_.find(proxy); it != leaves_.end()) {
        btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
        it->second.tree->tree.update(it->second.node, box, kTreeMargin);
        box = btDbvtVolume::FromMM(aabbMin, aabbMax);  // update grew it by the margin
        all_.update(it->second.inAll, box, kTreeMargin);
    }
    auto* dbvtProxy = static_cast<btDbvtProxy*>(proxy);
    if (dbvtProxy->stage != kSensorStage)
        return btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
    btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
    sensorTree_.update(dbvtProxy->leaf, box, kTreeMargin);
    proxy->m_aabbMin = aabbMin;
    proxy->m_aabbMax = aabbMax;
    m_needcleanup = true;  // pairs it left are dropped by Bullet's clean-up
}

void LayeredBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
    FindSensorPairs();
}

std::uint32_t LayeredBroadphase::PartnerGroups(std::uint32_t layers, std::uint32_t listens) {
    if (groupsSummed_ != changes_) {
        // Whether anyone listens is asked of the objects as they are now; it can only grow
        // by a new proxy (the world makes the proxy of an object anew when its hooks begin
        // to listen to more), so the sums are brought up to date with the objects.
        groupsSummed_ = changes_;
        for (auto& g : groups_) g->layers = g->listens = 0;
        for (const auto& [proxy, leaf] : leaves_) {
            std::uint32_t l = ~0u, h = ~0u;
            if (!hooks_(proxy, l, h)) l = h = ~0u;
            leaf.tree->layers |= l;
            leaf.tree->listens |= h;
        }
    }
    std::uint32_t out = 0;
    for (const auto& g : groups_)
        if ((g->layers & listens) || (g->listens & layers)) out |= g->group;
    return out;
}

void LayeredBroadphase::FindSensorPairs() {
    for (btDbvtProxy* sensor : sensors_) {
        std::uint32_t layers = 0, listens = 0;
        if (!hooks_(sensor, layers, listens)) layers = listens = ~0u;
        const std::uint32_t partners = PartnerGroups(layers, listens);
        if (!partners) continue;
        const btDbvtVolume& box = sensor->leaf->volume;
        EachLeaf(box, partners, [&](const btBroadphaseProxy* leaf) {
            auto* other = static_cast<btDbvtProxy*>(const_cast<btBroadphaseProxy*>(leaf));
            // The same boxes Bullet's clean-up compares, so that a pair is not made and
            // dropped by turns.
            if (other != sensor && Intersect(box, other->leaf->volume))
                m_paircache->addOverlappingPair(sensor, other);
        });
    }
}

void LayeredBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo,
                                btBroadphaseRayCallback& cb, const btVector3& aabbMin,
                                const btVector3& aabbMax) {
    btDbvtBroadphase::rayTest(rayFrom, rayTo, cb, aabbMin, aabbMax);
    Reporter tester(cb);
    sensorTree_.rayTestInternal(sensorTree_.m_root, rayFrom, rayTo, cb.m_rayDirectionInverse,
                                cb.m_signs, cb.m_lambda_max, aabbMin, aabbMax, rayStack_, tester);
}

void LayeredBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                                 btBroadphaseAabbCallback& cb) {
    btDbvtBroadphase::aabbTest(aabbMin, aabbMax, cb);
    Reporter tester(cb);
    sensorTree_.collideTV(sensorTree_.m_root, btDbvtVolume::FromMM(aabbMin, aabbMax), tester);
}

std::vector<std::uint32_t> LayeredBroadphase::Groups() const {
    std::vector<std::uint32_t> out;
    for (const auto& g : groups_)
        if (g->tree.m_root) out.push_back(g->group);
    return out;
}

void LayeredBroadphase::Settle(btDbvt& tree, bool& joined) {
    if (!joined) return;
    joined = false;
    // Split top down to groups of four: Bullet's default pairs up to 128 boxes bottom up,
    // which takes the cube of their number.
    tree.optimizeTopDown(4);
}

template <class Visit>
void LayeredBroadphase::EachTree(std::uint32_t layerMask, Visit visit) {
    int taken = 0;
    bool all = true;
    for (const auto& g : groups_) {
        if (!g->tree.m_root) continue;
        if (g->group & layerMask)
            ++taken;
        else
            all = false;
    }
    if (taken > 1 && all) {
        Settle(all_, allJoined_);
        return visit(all_.m_root);
    }
    for (const auto& g : groups_)
        if ((g->group & layerMask) && g->tree.m_root) {
            Settle(g->tree, g->joined);
            visit(g->tree.m_root);
        }
}

void LayeredBroadphase::RayTestLayers(const btVector3& from, btBroadphaseRayCallback& cb,
                                      std::uint32_t layerMask) {
    EachTree(layerMask, [&](const btDbvtNode* root) { Walk(root, from, cb); });
}

const std::vector<const btDbvtNode*>& LayeredBroadphase::RayTrees(std::uint32_t layerMask) {
    fanRoots_.clear();
    EachTree(layerMask, [&](const btDbvtNode* root) { fanRoots_.push_back(root); });
    return fanRoots_;
}

void LayeredBroadphase::AabbTestLayers(const btVector3& aabbMin, const btVector3& aabbMax,
                                       std::uint32_t layerMask,
                                       std::vector<const btBroadphaseProxy*>& out) {
    EachLeaf(btDbvtVolume::FromMM(aabbMin, aabbMax), layerMask,
             [&](const btBroadphaseProxy* leaf) { out.push_back(leaf); });
}

template <class Visit>
void LayeredBroadphase::EachLeaf(const btDbvtVolume& box, std::uint32_t layerMask, Visit visit) {
    EachTree(layerMask, [&](const btDbvtNode* root) {
        boxStack_.clear();
        boxStack_.push_back(root);
        while (!boxStack_.empty()) {
            const btDbvtNode* node = boxStack_.back();
            boxStack_.pop_back();
            if (!Intersect(node->volume, box)) continue;
            if (!node->isinternal()) {
                visit(static_cast<const btBroadphaseProxy*>(node->data));
                continue;
            }
            boxStack_.push_back(node->childs[1]);
            boxStack_.push_back(node->childs[0]);
        }
    });
}

void LayeredBroadphase::Walk(const btDbvtNode* root, const btVector3& from,
                             btBroadphaseRayCallback& cb) {
    // Nearer boxes first, and the callback's reach read before every node: once the ray has
    // hit something, whatever lies wholly beyond that hit is left unwalked.
    // Bullet's slab test (btRayAabb2), step for step, on the ray held in locals: it reads the
    // node's box in place instead of copying it, and the ray is not read again from the
    // callback after every store to the stack.
    const btScalar ox = from.x(), oy = from.y(), oz = from.z();
    const btScalar ix = cb.m_rayDirectionInverse.x(), iy = cb.m_rayDirectionInverse.y(),
                   iz = cb.m_rayDirectionInverse.z();
    const bool sx = cb.m_signs[0] != 0, sy = cb.m_signs[1] != 0, sz = cb.m_signs[2] != 0;
    auto enter = [&](const btDbvtNode* node, btScalar& t) {
        const btVector3& lo = node->volume.Mins();
        const btVector3& hi = node->volume.Maxs();
        btScalar tmin = ((sx ? hi : lo).x() - ox) * ix;
        btScalar tmax = ((sx ? lo : hi).x() - ox) * ix;
        const btScalar tymin = ((sy ? hi : lo).y() - oy) * iy;
        const btScalar tymax = ((sy ? lo : hi).y() - oy) * iy;
        if (tmin > tymax || tymin > tmax) return false;
        if (tymin > tmin) tmin = tymin;
        if (tymax < tmax) tmax = tymax;
        const btScalar tzmin = ((sz ? hi : lo).z() - oz) * iz;
        const btScalar tzmax = ((sz ? lo : hi).z() - oz) * iz;
        if (tmin > tzmax || tzmin > tmax) return false;
        if (tzmin > tmin) tmin = tzmin;
        if (tzmax < tmax) tmax = tzmax;
        t = tmin;
        return tmin < cb.m_lambda_max && tmax > 0;
    };
    btScalar t = 0;
    if (!root || !enter(root, t)) return;
    if (stack_.size() < 64) stack_.resize(64);
    Entry* stack = stack_.data();
    size_t depth = 0;
    stack[depth++] = {root, t};
    while (depth > 0) {
        const Entry e = stack[--depth];
        if (e.enter >= cb.m_lambda_max) continue;
        if (!e.node->isinternal()) {
            cb.process(static_cast<btBroadphaseProxy*>(e.node->data));
            continue;
        }
        btScalar t0 = 0, t1 = 0;
        const bool in0 = enter(e.node->childs[0], t0), in1 = enter(e.node->childs[1], t1);
        if (depth + 2 > stack_.size()) {
            stack_.resize(stack_.size() * 2);
            stack = stack_.data();
        }
        if (in0 && in1 && t0 < t1) {  // the nearer on top
            stack[depth++] = {e.node->childs[1], t1};
            stack[depth++] = {e.node->childs[0], t0};
        } else {
            if (in0) stack[depth++] = {e.node->childs[0], t0};
            if (in1) stack[depth++] = {e.node->childs[1], t1};
        }
    }
}

}  // namespace engine
