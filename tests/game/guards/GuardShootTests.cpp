/*
 * Checks how a tree's shoot task behaves around a reload: a run begun mid-reload ends in success
 * without a shot, the next one starts a shot.
 */
#include <gtest/gtest.h>

#include "GuardRig.h"
#include "game/guards/Shooter.h"

using namespace guardtest;

TEST(GuardShooting, AShotAskedForDuringTheReloadWaitsForItWithoutFiring) {
    World w;
    PlayerRig p(w);
    p.root->GetTransform()->SetPosition({0, 0, 4});
    GuardOptions o;
    // With a restart the finished tree would run again, and IsRunning could not show the end.
    o.restart = false;
    GuardRig g(w, TreeOf({{"type", "ShootAction"}, {"victim", "{Victim}"}}), o);
    auto* shooter = g.root->AddComponent<Shooter>();
    shooter->character = g.character;
    shooter->reloadTime = 1;
    TaskStatus last = TaskStatus::Running;
    g.tree->onBehaviorEnd.Add([&](TaskStatus s) { last = s; });
    ASSERT_TRUE(g.tree->SetVariableValue("Victim", p.character));
    // The tree stays off while the test itself fires the shot that begins the reload.
    g.tree->DisableBehavior();

    shooter->Shoot(p.character);
    shooter->Fire();
    ASSERT_TRUE(shooter->IsReloading());

    g.tree->EnableBehavior();
    w.Frames(3);
    EXPECT_FALSE(shooter->IsShooting());  // no new shot
    EXPECT_TRUE(g.tree->IsRunning());
    // 1.2 s outlasts the reload of 1 s.
    w.Seconds(1.2f);
    EXPECT_FALSE(shooter->IsReloading());
    EXPECT_FALSE(shooter->IsShooting());
    EXPECT_FALSE(g.tree->IsRunning());
    EXPECT_EQ(last, TaskStatus::Success);

    // Ready again: the task starts a shot and runs through it.
    g.tree->EnableBehavior();
    w.Frames(2);
    EXPECT_TRUE(shooter->IsShooting());
    EXPECT_TRUE(g.tree->IsRunning());
}
