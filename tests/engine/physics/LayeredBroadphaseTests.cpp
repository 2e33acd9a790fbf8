// The broadphase's ray trees, one per layer: a masked ray walk reaches every object of the
// mask's layers whose box the ray crosses, and nothing of the layers the mask leaves out,
// while objects come, move, stand and go.

#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Random.h"
#include "engine/physics/LayeredBroadphase.h"

using namespace engine;

namespace {

constexpr std::uint32_t kWall = 1u << 10, kGuard = 1u << 9, kPlayer = 1u << 11;

// The objects a walk reaches.
struct Reached : btBroadphaseRayCallback {
    std::uint32_t mask;
    std::vector<const btBroadphaseProxy*> proxies;
    Reached(const btVector3& from, const btVector3& to, std::uint32_t m) : mask(m) {
        const btVector3 dir = (to - from).normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = dir.dot(to - from);
    }
    size_t passed = 0;  // of those, the ones whose group meets the mask
    bool process(const btBroadphaseProxy* p) override {
        proxies.push_back(p);
        passed += (static_cast<std::uint32_t>(p->m_collisionFilterGroup) & mask) != 0;
        return true;
    }
};

struct World {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    LayeredBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    btBoxShape box{btVector3(0.5f, 1, 0.5f)};
    btCapsuleShape capsule{0.3f, 1};
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    ~World() {
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
    btCollisionObject* Add(btCollisionShape* shape, std::uint32_t group, const btVector3& at) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape);
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        world.addCollisionObject(o.get(), static_cast<int>(group), -1);
        objects.push_back(std::move(o));
        return objects.back().get();
    }
    void Move(btCollisionObject* o, const btVector3& to) {
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), to));
        world.updateSingleAabb(o);
    }
    void Step() { world.performDiscreteCollisionDetection(); }

    // Random rays and masks through the room, each held against a test of every object's box.
    void ExpectWalksFindEveryCrossedBox(Random& random) {
        for (int i = 0; i < 400; ++i) {
            const btVector3 from(random.RangeFloat(-7.f, 7.f), 0.5f, random.RangeFloat(-7.f, 7.f));
            const btVector3 to =
                from + btVector3(random.RangeFloat(-6.f, 6.f), 0, random.RangeFloat(-6.f, 6.f));
            for (std::uint32_t mask : {kWall, kGuard, kPlayer, kWall | kPlayer, ~0u}) {
                Reached ours(from, to, mask);
                broadphase.RayTestLayers(from, ours, mask);
                std::vector<const btBroadphaseProxy*> crossed;
                for (auto& o : objects) {
                    const btBroadphaseProxy* p = o->getBroadphaseHandle();
                    if (!p || !(static_cast<std::uint32_t>(p->m_collisionFilterGroup) & mask))
                        continue;
                    btScalar t = 1;
                    btVector3 n;
                    if (btRayAabb(from, to, p->m_aabbMin, p->m_aabbMax, t, n)) crossed.push_back(p);
                }
                for (const btBroadphaseProxy* p : crossed)
                    EXPECT_NE(std::find(ours.proxies.begin(), ours.proxies.end(), p),
                              ours.proxies.end())
                        << "ray " << i << " mask " << mask << " missed an object it crosses";
                EXPECT_EQ(ours.passed, ours.proxies.size())
                    << "ray " << i << " mask " << mask << " reached a layer it leaves out";
                if (::testing::Test::HasFailure()) return;
            }
        }
    }
};

TEST(LayeredBroadphase, MaskedWalksReachEveryCrossedBoxOfTheirLayersAndNoOther) {
    Random random(3);
    World w;
    for (int i = 0; i < 40; ++i)
        w.Add(&w.box, kWall, {random.RangeFloat(-6.f, 6.f), 0, random.RangeFloat(-6.f, 6.f)});
    std::vector<btCollisionObject*> guards;
    for (int i = 0; i < 30; ++i)
        guards.push_back(w.Add(&w.capsule, kGuard,
                               {random.RangeFloat(-6.f, 6.f), 0, random.RangeFloat(-6.f, 6.f)}));
    btCollisionObject* player = w.Add(&w.capsule, kPlayer, {0, 0, 0});
    w.ExpectWalksFindEveryCrossedBox(random);

    // Guards walking (small steps and, now and then, a jump across the room), the walls sent
    // their same boxes by every step.
    for (int step = 0; step < 8; ++step) {
        for (size_t g = 0; g < guards.size(); ++g) {
            const btVector3 at = guards[g]->getWorldTransform().getOrigin();
            w.Move(guards[g], g % 7 == static_cast<size_t>(step) % 7
                                  ? btVector3(-at.x(), 0, -at.z())
                                  : at + btVector3(0.03f * static_cast<float>(g % 3), 0, 0.04f));
        }
        w.Move(player, {0.5f * static_cast<float>(step), 0, 0});
        w.Step();
        w.ExpectWalksFindEveryCrossedBox(random);
    }
    // A wall pushed aside is found where it went.
    w.Move(w.objects.front().get(), {6.5f, 0, 6.5f});
    w.ExpectWalksFindEveryCrossedBox(random);

    // Objects removed leave their trees: the player's layer is empty.
    w.world.removeCollisionObject(player);
    EXPECT_EQ(w.broadphase.Groups(), (std::vector<std::uint32_t>{kWall, kGuard}));
    w.ExpectWalksFindEveryCrossedBox(random);
    w.world.addCollisionObject(player, static_cast<int>(kPlayer), -1);
    EXPECT_EQ(w.broadphase.Groups(), (std::vector<std::uint32_t>{kWall, kGuard, kPlayer}));
}

}  // namespace
