/*
 * Checks how Pool hands out copies of a template object, and the ground-plane helpers of
 * Vector2Extentions. A copy counts as free while its scene object is inactive, so the tests take
 * one by switching it on and give it back by switching it off. The pool fills itself on the first
 * request unless CreatePool was called before, and the search starts at PoolIndex and wraps round.
 */
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "game/core/Pool.h"
#include "game/core/Vector2Extentions.h"

using namespace engine;
using namespace game;

namespace {
class Pellet : public Behaviour {};
TIPTOE_COMPONENT(Pellet);

struct Pools : ::testing::Test {
    Runtime rt;
    Pellet* original = SceneObject::Create("pellet")->AddComponent<Pellet>();
    Pool<Pellet> pool;
    // The template and the size are set before any request, since the first request builds the
    // copies from them. The template itself is not one of the pooled objects.
    void SetUp() override {
        pool.pooledObject = original;
        pool.startPoolSize = 3;
    }
};
}  // namespace

TEST_F(Pools, GrowsByOneWhenAllAreInUse) {
    for (int i = 0; i < 3; ++i) pool.GetPooledObject()->GetSceneObject()->SetActive(true);
    // Slots 0 to 2 are active, so the search finds nothing and a copy is appended as slot 3. It
    // comes back inactive, and the next search starts at slot 0 again.
    Pellet* fourth = pool.GetPooledObject();
    EXPECT_EQ(pool.PooledObjects.size(), 4u);
    EXPECT_EQ(fourth, pool.PooledObjects[3].Get());
    EXPECT_FALSE(fourth->GetSceneObject()->ActiveSelf());
    EXPECT_EQ(pool.PoolIndex, 0);
}

TEST_F(Pools, HandsOutCopiesInTurn) {
    Pellet* got[3];
    for (auto& g : got) {
        g = pool.GetPooledObject();
        g->GetSceneObject()->SetActive(true);
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(got[i], pool.PooledObjects[i].Get());
    // After three requests the turn is back at slot 0, which is free again, so no fourth copy is
    // made.
    got[0]->GetSceneObject()->SetActive(false);
    EXPECT_EQ(pool.GetPooledObject(), got[0]);
}

TEST_F(Pools, ACopyNotSwitchedOnComesBackNextTime) {
    // Slot 0 is handed out but left inactive, so the pool still counts it as free.
    Pellet* a = pool.GetPooledObject();
    // PoolIndex moved past it, but it is the only free one after the others are taken.
    pool.PooledObjects[1]->GetSceneObject()->SetActive(true);
    pool.PooledObjects[2]->GetSceneObject()->SetActive(true);
    EXPECT_EQ(pool.GetPooledObject(), a);
}

TEST_F(Pools, CopiesGoUnderTheParentAndDestroyedOnesAreSkipped) {
    auto* parent = SceneObject::Create("parent")->GetTransform();
    // Must be set before CreatePool, which places the copies under it.
    pool.objectsParent = parent;
    pool.CreatePool();
    EXPECT_EQ(parent->ChildCount(), 3);
    Destroy(pool.PooledObjects[0]->GetSceneObject());
    // The step lets the destruction finish. Slot 0 stays in the list as an empty reference, and
    // the search has to pass over it to reach slot 1.
    rt.Step(0.1f);
    Pellet* p = pool.GetPooledObject();
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(p, pool.PooledObjects[1].Get());
}

TEST(PoolWithoutTemplate, CreatesNothingAndHandsOutNothing) {
    Runtime rt;
    Pool<Pellet> pool;
    pool.CreatePool();
    // IsCreated stays false without a template, so the pool can still be built once one is set.
    EXPECT_FALSE(pool.IsCreated);
    EXPECT_EQ(pool.GetPooledObject(), nullptr);  // logged as a content error
    pool.pooledObject = SceneObject::Create("p")->AddComponent<Pellet>();
    pool.startPoolSize = 0;
    EXPECT_NE(pool.GetPooledObject(), nullptr);  // an empty pool grows instead of dividing by 0
    EXPECT_EQ(pool.PooledObjects.size(), 1u);
}

TEST(Vector2Extentions, PlanarFunctions) {
    using V = Vector2Extentions;
    EXPECT_FLOAT_EQ(V::GetMin(Vector3{3, 1, 2}), 1);
    EXPECT_FLOAT_EQ(V::GetMiddleValue(Vector3{1, 2, 3}), 2);
    EXPECT_EQ(V::Sort(Vector2{5, 2}), (Vector2{2, 5}));
    EXPECT_EQ(V::Sort(Vector2{2, 5}), (Vector2{2, 5}));
    // Only x and z count: the differences are 3 and 4, giving 5, whatever the heights 10 and -5. A
    // Vector2's second value stands for z.
    EXPECT_FLOAT_EQ(V::Distance2D(Vector3{0, 10, 0}, Vector3{3, -5, 4}), 5);
    EXPECT_FLOAT_EQ(V::Distance2D(Vector2{0, 0}, Vector3{3, 9, 4}), 5);
    EXPECT_FLOAT_EQ(V::SqrMagnitude2D(Vector3{3, 7, 4}, Vector2{0, 0}), 25);
    EXPECT_EQ(V::To3D(Vector2{1, 2}), (Vector3{1, 0, 2}));
    EXPECT_EQ(V::To2D(Vector3{1, 2, 3}), (Vector2{1, 3}));
    EXPECT_EQ(V::Abs(Vector2{-1, 2}), (Vector2{1, 2}));
    EXPECT_FLOAT_EQ(V::GetMax(Vector2{-1, 2}), 2);
    Runtime rt;
    for (int i = 0; i < 100; ++i) {
        // The values are random, so just the range is checked, with both ends allowed.
        float r = V::GetRandom(Vector2{2, 3});
        EXPECT_GE(r, 2);
        EXPECT_LE(r, 3);
    }
}
