#pragma once

// Bullet's broadphase, which finds the pairs of objects that may touch, with trees of its own
// for ray queries: one per filter group (an object's layer bit), so that a ray walks only the
// trees of the layers its mask takes. A guard's view cone looks for walls: in Bullet's own
// trees every one of its rays would walk past every guard's capsule and turn each down at the
// leaf, so a room of twice the guards cost four times the rays.

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

class LayeredBroadphase : public btDbvtBroadphase {
public:
    LayeredBroadphase();
    ~LayeredBroadphase() override;

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax,
                                   int shapeType, void* userPtr, int collisionFilterGroup,
                                   int collisionFilterMask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& cb,
                 const btVector3& aabbMin, const btVector3& aabbMax) override;
    void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                  btBroadphaseAabbCallback& cb) override;

    // The layers of an object's pieces and those their trigger hooks listen to; false when
    // the pair filter cannot tell (it then keeps every pair of the object).
    using HookLayers = bool (*)(const btBroadphaseProxy* proxy, std::uint32_t& layers,
                                std::uint32_t& listens);
    // With it, a moving trigger volume that listens to some layers only is kept out of Bullet's
    // trees, and its pairs are looked for once a step in the trees of the layers that can
    // make one with it: a guard's pick-up sensor, which listens for objects, would otherwise
    // meet every guard and sensor around it in Bullet's walk of the moving objects, and a
    // room of twice the guards walked four times the pairs. Set before any object is added.
    void SetHookLayers(HookLayers hooks) { hooks_ = hooks; }

    // Walks the trees of the groups that meet `layerMask` along the ray from `from`, giving
    // the callback each object whose box the ray crosses (the callback holds the ray's
    // direction and reach, and may lower m_lambda_max, the reach still of interest, as it
    // goes). Objects of a group the mask leaves out are never reached.
    void RayTestLayers(const btVector3& from, btBroadphaseRayCallback& cb, std::uint32_t layerMask);
    // For many rays from one point with one mask (a view cone's fan): picks the trees once and
    // calls use(walk), where walk(cb) walks them along cb's ray from `from` exactly as
    // RayTestLayers does.
    template <class Use>
    void RayFanLayers(const btVector3& from, std::uint32_t layerMask, Use use) {
        const std::vector<const btDbvtNode*>& roots = RayTrees(layerMask);
        use([&](btBroadphaseRayCallback& cb) {
            for (const btDbvtNode* root : roots) Walk(root, from, cb);
        });
    }
    // Adds to `out` every object of a group that meets `layerMask` whose box (in its ray tree,
    // which may be a little larger than Bullet's) overlaps the box from `aabbMin` to `aabbMax`.
    void AabbTestLayers(const btVector3& aabbMin, const btVector3& aabbMax, std::uint32_t layerMask,
                        std::vector<const btBroadphaseProxy*>& out);

    // Grows by one whenever an object comes or goes, so that lists of objects can tell they
    // are out of date.
    std::uint64_t Changes() const { return changes_; }

    // The groups that hold objects, for tests and statistics.
    std::vector<std::uint32_t> Groups() const;

private:
    struct GroupTree {
        std::uint32_t group = 0;
        btDbvt tree;
        bool joined = false;  // objects came or went since the tree was last rebuilt
        // What the objects of the group are and listen to, as of the last change of objects.
        std::uint32_t layers = 0, listens = 0;
    };
    struct Leaf {
        GroupTree* tree;
        btDbvtNode* node;
        btDbvtNode* inAll;  // the same object in all_
    };
    bool KeepsApart(const btBroadphaseProxy* proxy) const;
    void MakeSensor(btDbvtProxy* proxy, const btDbvtVolume& box);
    void DestroySensor(btDbvtProxy* proxy, btDispatcher* dispatcher);
    // The groups whose objects may make a pair with a sensor of these layers and listens.
    std::uint32_t PartnerGroups(std::uint32_t layers, std::uint32_t listens);
    void FindSensorPairs();
    // Calls visit(root) for the trees that together hold exactly the groups meeting the mask.
    template <class Visit>
    void EachTree(std::uint32_t layerMask, Visit visit);
    // Calls visit(proxy) for the objects of those groups whose box in its tree meets `box`.
    template <class Visit>
    void EachLeaf(const btDbvtVolume& box, std::uint32_t layerMask, Visit visit);
    // Objects join a tree one by one as a level loads, each placed beside the nearest box:
    // the tree that grows this way has boxes overlapping all over, and a ray walks many of
    // them. A tree that objects joined or left is rebuilt from its boxes, top down, before
    // the next walk (moves only re-place the moved box, as before).
    static void Settle(btDbvt& tree, bool& joined);
    void Walk(const btDbvtNode* root, const btVector3& from, btBroadphaseRayCallback& cb);
    // The roots EachTree would visit for the mask, in its order (kept in fanRoots_).
    const std::vector<const btDbvtNode*>& RayTrees(std::uint32_t layerMask);

    std::vector<std::unique_ptr<GroupTree>> groups_;
    std::uint64_t changes_ = 0;
    // Every object any ray can see, for a mask that takes every layer there is: one walk
    // instead of one per layer.
    btDbvt all_;
    bool allJoined_ = false;
    std::unordered_map<const btBroadphaseProxy*, Leaf> leaves_;
    struct Entry {
        const btDbvtNode* node;
        btScalar enter;  // how far along the ray it enters the node's box
    };
    std::vector<Entry> stack_;
    std::vector<const btDbvtNode*> boxStack_;
    std::vector<const btDbvtNode*> fanRoots_;
    HookLayers hooks_ = nullptr;
    // Sensors kept out of Bullet's trees, in the order they came; their proxies' leaves are
    // in sensorTree_, where Bullet's clean-up of stale pairs reads their boxes.
    std::vector<btDbvtProxy*> sensors_;
    btDbvt sensorTree_;
    btAlignedObjectArray<const btDbvtNode*> rayStack_;
    std::uint64_t groupsSummed_ = ~0ull;  // changes_ when the groups' layers were last summed
};

}  // namespace engine
