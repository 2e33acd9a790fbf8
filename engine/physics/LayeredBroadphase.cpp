#include "engine/physics/LayeredBroadphase.h"

#include <algorithm>

namespace engine {

namespace {
// How far a moved box is grown in its ray tree, so that small steps do not re-insert it.
constexpr btScalar kTreeMargin = 0.05f;
}  // namespace

LayeredBroadphase::LayeredBroadphase() = default;
LayeredBroadphase::~LayeredBroadphase() = default;

btBroadphaseProxy* LayeredBroadphase::createProxy(const btVector3& aabbMin,
                                                  const btVector3& aabbMax, int shapeType,
                                                  void* userPtr, int collisionFilterGroup,
                                                  int collisionFilterMask,
                                                  btDispatcher* dispatcher) {
    btBroadphaseProxy* proxy =
        btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup,
                                      collisionFilterMask, dispatcher);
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
    leaves_[proxy] = {tree, tree->tree.insert(btDbvtVolume::FromMM(aabbMin, aabbMax), proxy)};
    return proxy;
}

void LayeredBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    if (auto it = leaves_.find(proxy); it != leaves_.end()) {
        it->second.tree->tree.remove(it->second.node);
        leaves_.erase(it);
    }
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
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
    }
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
}

std::vector<std::uint32_t> LayeredBroadphase::Groups() const {
    std::vector<std::uint32_t> out;
    for (const auto& g : groups_)
        if (g->tree.m_root) out.push_back(g->group);
    return out;
}

void LayeredBroadphase::RayTestLayers(const btVector3& from, btBroadphaseRayCallback& cb,
                                      std::uint32_t layerMask) {
    for (const auto& g : groups_)
        if (g->group & layerMask) Walk(g->tree.m_root, from, cb);
}

void LayeredBroadphase::Walk(const btDbvtNode* root, const btVector3& from,
                             btBroadphaseRayCallback& cb) {
    // The walk of btDbvt::rayTestInternal, except that it reads the callback's reach before
    // every node: a ray that has hit something skips whatever lies wholly beyond that hit.
    if (!root) return;
    if (stack_.size() < 64) stack_.resize(64);
    const btDbvtNode** stack = stack_.data();
    size_t depth = 0;
    stack[depth++] = root;
    btVector3 bounds[2];
    while (depth > 0) {
        const btDbvtNode* node = stack[--depth];
        bounds[0] = node->volume.Mins();
        bounds[1] = node->volume.Maxs();
        btScalar tmin = 1;
        if (!btRayAabb2(from, cb.m_rayDirectionInverse, cb.m_signs, bounds, tmin, 0,
                        cb.m_lambda_max))
            continue;
        if (node->isinternal()) {
            if (depth + 2 > stack_.size()) {
                stack_.resize(stack_.size() * 2);
                stack = stack_.data();
            }
            stack[depth++] = node->childs[0];
            stack[depth++] = node->childs[1];
        } else {
            cb.process(static_cast<btBroadphaseProxy*>(node->data));
        }
    }
}

}  // namespace engine
