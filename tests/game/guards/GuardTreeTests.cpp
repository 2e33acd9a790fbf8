#include <gtest/gtest.h>

#include <algorithm>

#include "GuardRig.h"
#include "game/core/Vector2Extentions.h"
#include "game/guards/Chase.h"
#include "game/guards/ReturnObject.h"
#include "game/guards/SetPath.h"

using namespace guardtest;

namespace {

// True when at least one active task is a T or derives from it; the dynamic_cast does the
// matching.
template <class T>
bool Runs(const GuardRig& g) {
    const std::vector<Task*> active = g.tree->GetActiveTasks();
    return std::any_of(active.begin(), active.end(),
                       [](Task* t) { return dynamic_cast<T*>(t) != nullptr; });
}

// One metre of path keeps the patrolling guard between z 0 and 1, so a player at 3.5 is within the
// cone's 5 m and one at 20 is far outside.
GuardOptions Patrol() {
    GuardOptions o;
    o.path = {{0, 0, 0}, {0, 0, 1}};
    return o;
}

}  // namespace

TEST(GuardTrees, TheGuardTreesLoad) {
    World w;
    for (const char* name : {"Trees/Guard", "Trees/GuardHunter", "Trees/Shooter"}) {
        SCOPED_TRACE(name);
        auto tree = Resources::Load<ExternalBehaviorTree>(name);
        ASSERT_NE(tree, nullptr);
        for (const char* variable : {"Victim", "ReturnObject"}) {
            const auto& vars = tree->Variables();
            EXPECT_TRUE(std::any_of(vars.begin(), vars.end(), [&](const auto& v) {
                return v->Name() == variable;
            })) << variable;
        }
    }
    // Guards that only hunt are never handed objects to carry back.
    EXPECT_EQ(Resources::Load<ExternalBehaviorTree>("Trees/GuardHunter")->TreeName(), "Chase");
}

TEST(GuardTrees, AThiefInSightInterruptsThePatrolUntilItIsLost) {
    World w;
    PlayerRig p(w);
    p.root->GetTransform()->SetPosition({0, 0, 20});
    MakeSeeable(p);
    p.holder->PerformHold(MakeObject("Crate", {2, 0, 20}));
    GuardRig g(w, Resources::Load<ExternalBehaviorTree>("Trees/Guard"), Patrol());
    w.Seconds(0.5f);
    ASSERT_TRUE(Runs<SetPath>(g));
    EXPECT_FALSE(g.agent->IsEnabled());

    p.root->GetTransform()->SetPosition({0, 0, 3.5f});
    w.Seconds(0.5f);
    EXPECT_TRUE(Runs<Chase>(g));
    EXPECT_TRUE(g.ai->IsChasing());
    EXPECT_TRUE(g.agent->IsEnabled());
    EXPECT_FALSE(g.controller->IsEnabled());
    EXPECT_EQ(g.Victim(), p.character);

    p.root->GetTransform()->SetPosition({0, 0, 30});
    // The two halves bracket the time a lost victim is remembered: the chase still runs after 1.5
    // s and has ended by 3 s.
    w.Seconds(1.5f);
    EXPECT_TRUE(Runs<Chase>(g));  // still remembered
    w.Seconds(1.5f);
    EXPECT_FALSE(Runs<Chase>(g));
    EXPECT_TRUE(Runs<SetPath>(g));
    EXPECT_EQ(g.Victim(), nullptr);
}

TEST(GuardTrees, AThiefInReachIsHitAndTheChaseEndsWithTheDroppedObject) {
    World w;
    PlayerRig p(w);
    p.root->GetTransform()->SetPosition({0, 0, 1.5f});
    MakeSeeable(p);
    HoldableObject* crate = MakeObject("Crate", {2, 0, 5});
    p.holder->PerformHold(crate);
    int hits = 0;
    p.character->onHit.Add([&] { ++hits; });
    GuardRig g(w, Resources::Load<ExternalBehaviorTree>("Trees/Guard"), Patrol());

    w.Seconds(0.5f);
    // Half a second in, the blow may be under way or already landed, so either passes.
    EXPECT_TRUE(g.ai->IsHitting() || hits == 1);
    w.Seconds(2);  // the hit animation's "Hit" event
    EXPECT_EQ(hits, 1);
    EXPECT_FALSE(crate->IsHolding());
    EXPECT_FALSE(Runs<Chase>(g));
    EXPECT_EQ(g.Victim(), nullptr);

    // The loose crate, handed to this guard, is carried back.
    ASSERT_TRUE(g.tree->SetVariableValue("ReturnObject", crate));
    w.Frames(2);
    EXPECT_TRUE(Runs<ReturnObject>(g));
    EXPECT_FALSE(Runs<SetPath>(g));
}

// A watcher caught a thief, carried the dropped crate back and then stood beside it for good,
// out of the way of the next carry: it walks back to its post and stands guard there.
TEST(GuardTrees, AGuardWithoutAPathWalksBackToItsPostAfterCarryingAThingBack) {
    World w;
    HoldableObject* crate = MakeObject("Crate", {3, 0.25f, 3});
    const Vector3 start = crate->GetTransform()->Position();
    crate->GetTransform()->SetPosition({0, 0.25f, 1.5f});
    GuardOptions o;
    o.standing = true;
    GuardRig g(w, Resources::Load<ExternalBehaviorTree>("Trees/Guard"), o);
    int starts = 0;
    g.mover->onMoveStart.Add([&] { ++starts; });
    w.Frames(2);
    ASSERT_TRUE(Runs<SetPath>(g));
    EXPECT_EQ(starts, 1);  // at its post: it stands guard at once

    ASSERT_TRUE(g.tree->SetVariableValue("ReturnObject", crate));
    w.Seconds(1);
    ASSERT_TRUE(g.holder->IsHolding());
    EXPECT_TRUE(Runs<ReturnObject>(g));
    // The test world has no navmesh: the guard is put where its agent heads.
    EXPECT_LT(Vector2Extentions::Distance2D(g.agent->Destination(), start), 1e-4f);
    g.root->GetTransform()->SetPosition({3, 0, 2});
    w.Seconds(2);
    ASSERT_FALSE(g.holder->IsHolding());
    EXPECT_LT(glm::length(crate->GetTransform()->Position() - start), 1e-4f);

    // Back on its patrol task, it heads for its post, not the spot of the put-down.
    w.Frames(2);
    ASSERT_TRUE(Runs<SetPath>(g));
    EXPECT_LT(Vector2Extentions::Distance2D(g.agent->Destination(), {0, 0, 0}), 1e-4f);
    EXPECT_EQ(starts, 1);
    g.root->GetTransform()->SetPosition({0.2f, 0, 0.1f});
    w.Frames(2);
    EXPECT_EQ(starts, 2);
    EXPECT_LT(
        Vector2Extentions::Distance2D(g.agent->Destination(), g.root->GetTransform()->Position()),
        1e-4f);
}
