#include <gtest/gtest.h>

#include "GuardRig.h"
#include "game/core/Vector2Extentions.h"
#include "game/guards/SetPath.h"

using namespace guardtest;

namespace {

float AngleTo(const GuardRig& g, const Vector3& point) {
    Vector3 to = point - g.root->GetTransform()->Position();
    Vector3 forward = g.root->GetTransform()->Forward();
    to.y = forward.y = 0;
    return math::Angle(forward, to);
}

}  // namespace

TEST(GuardMovement, ThePatrolIsHandedToTheSplineMoverOnce) {
    World w;
    GuardOptions o;
    o.position = {4, 0, 0};
    o.path = {{0, 0, 0}, {0, 0, 6}};
    GuardRig g(w, TreeOf({{"type", "SetPath"}}), o);
    int starts = 0;
    g.mover->onMoveStart.Add([&] { ++starts; });

    // Building the tree puts the guard on the start point, so the mover takes over at once.
    w.Seconds(1);
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(g.agent->IsEnabled());
    EXPECT_TRUE(g.controller->IsEnabled());
    EXPECT_TRUE(g.mover->IsMoving());

    g.tree->DisableBehavior();
    EXPECT_TRUE(g.agent->IsEnabled());
    EXPECT_FALSE(g.controller->IsEnabled());
    EXPECT_FALSE(g.mover->IsMoving());

    // A new start walks to the start point first.
    g.root->GetTransform()->SetPosition({0, 0, 3});
    g.tree->EnableBehavior();
    w.Frames(5);
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(g.agent->IsEnabled());
    EXPECT_EQ(g.agent->Destination(), Vector3(0, 0, 0));

    g.root->GetTransform()->SetPosition({0.3f, 0, 0.3f});
    w.Frames(30);
    EXPECT_EQ(starts, 2);
    EXPECT_FALSE(g.agent->IsEnabled());
}

TEST(GuardMovement, AnObjectBehindIsPickedUpOnlyOnceTheGuardHasTurnedToIt) {
    World w;
    HoldableObject* crate = MakeObject("Crate", {0, 0.25f, -1.9f});
    GuardRig g(w, TreeOf({{"type", "ReturnObject"}, {"holdableObject", "{ReturnObject}"}}));
    g.ai->rotationSpeed = 3;  // slow enough to watch the turn
    ASSERT_TRUE(g.tree->SetVariableValue("ReturnObject", crate));
    int pickUps = 0;
    g.holder->onHold.Add([&](HoldableObject*) { ++pickUps; });

    w.Frames(1);
    EXPECT_GT(AngleTo(g, crate->GetTransform()->Position()), 150);
    EXPECT_FALSE(g.holder->IsPickUpPending());
    EXPECT_FALSE(g.character->IsCanRotate.IsAllow());  // the task turns the guard itself
    EXPECT_LT(
        Vector2Extentions::Distance2D(g.agent->Destination(), g.root->GetTransform()->Position()),
        1e-4f);

    int frames = 0;
    while (!g.holder->IsPickUpPending() && frames < 600) {
        const float before = AngleTo(g, crate->GetTransform()->Position());
        w.Frames(1);
        ++frames;
        if (g.holder->IsPickUpPending()) {
            EXPECT_LE(before, 30.5f);  // decided on the facing of that update
        } else {
            EXPECT_GT(AngleTo(g, crate->GetTransform()->Position()), 0.f);
        }
    }
    ASSERT_TRUE(g.holder->IsPickUpPending());
    EXPECT_GT(frames, 5);  // it had to turn first
    w.Seconds(1);          // the pick-up animation's "Get" event
    EXPECT_EQ(pickUps, 1);
}

TEST(GuardMovement, AReturnedObjectSnapsToItsStartAndInstallsOnce) {
    World w;
    HoldableObject* crate = MakeObject("Crate", {0, 0.25f, 1.5f});
    const Vector3 start = crate->GetTransform()->Position();
    int installs = 0;
    crate->onInstallObject.AddListener(Delegate<void()>([&] { ++installs; }));
    GuardOptions o;
    o.restart = false;
    GuardRig g(w, TreeOf({{"type", "ReturnObject"}, {"holdableObject", "{ReturnObject}"}}), o);
    w.Frames(1);
    g.holder->PerformHold(crate);
    ASSERT_TRUE(g.holder->IsHolding());

    // A put-down the holder refuses is tried again, the object still assigned.
    int token = 0;
    g.holder->IsCanRelease().Disallow(&token);
    ASSERT_TRUE(g.tree->SetVariableValue("ReturnObject", crate));
    g.tree->EnableBehavior();
    w.Frames(5);
    EXPECT_EQ(g.tree->GetVariable("ReturnObject")->GetObject(), crate);
    EXPECT_FALSE(g.holder->IsPutDownPending());

    g.holder->IsCanRelease().Allow(&token);
    w.Frames(2);
    EXPECT_TRUE(g.holder->IsPutDownPending());
    EXPECT_EQ(g.tree->GetVariable("ReturnObject")->GetObject(), nullptr);
    EXPECT_FALSE(g.tree->IsRunning());  // the next update failed without an object
    EXPECT_TRUE(g.character->IsCanRotate.IsAllow());
    EXPECT_EQ(installs, 0);

    w.Seconds(2);  // the put-down animation's "Put" event
    EXPECT_FALSE(g.holder->IsHolding());
    EXPECT_EQ(installs, 1);
    EXPECT_LT(glm::length(crate->GetTransform()->Position() - start), 1e-4f);

    g.holder->PerformHold(crate);
    g.holder->PerformRelease(false);
    EXPECT_EQ(installs, 1);
}

TEST(GuardMovement, AChaseLeadsTheAgentWithItsOwnSettingsAndGivesThemBack) {
    World w;
    PlayerRig p(w);
    p.root->GetTransform()->SetPosition({1, 0, 4});
    GuardOptions o;
    o.restart = false;
    GuardRig g(w, TreeOf({{"type", "Chase"}, {"victim", "{Victim}"}}), o);
    g.agent->repathRate = 0.7f;
    g.agent->endReachedDistance = 0.3f;
    g.agent->slowdownTime = 0.4f;
    ASSERT_TRUE(g.tree->SetVariableValue("Victim", p.character));
    g.character->Hit(false);  // a knocked-down guard chases slowly for the whole chase
    ASSERT_TRUE(g.character->IsKnockDown());

    w.Frames(2);
    EXPECT_FLOAT_EQ(g.agent->maxSpeed, g.character->moveSpeed * g.character->knockDownMult);
    EXPECT_FLOAT_EQ(g.agent->repathRate, 0.1f);
    EXPECT_FLOAT_EQ(g.agent->endReachedDistance, 0.1f);
    EXPECT_FLOAT_EQ(g.agent->slowdownTime, 0.f);
    // A victim standing still is aimed at where it stands.
    EXPECT_LT(glm::length(g.agent->Destination() - Vector3(1, 0, 4)), 1e-4f);
    EXPECT_TRUE(g.ai->IsChasing());
    EXPECT_FALSE(g.ai->IsHitting());  // out of reach

    g.tree->DisableBehavior();
    EXPECT_FLOAT_EQ(g.agent->repathRate, 0.7f);
    EXPECT_FLOAT_EQ(g.agent->endReachedDistance, 0.3f);
    EXPECT_FLOAT_EQ(g.agent->slowdownTime, 0.4f);
    EXPECT_LT(
        Vector2Extentions::Distance2D(g.agent->Destination(), g.root->GetTransform()->Position()),
        1e-4f);
    EXPECT_EQ(g.Victim(), nullptr);
}

// A chasing guard stops at its strike distance and strikes from there, and backs off to it
// from a victim that came nearer, rather than standing inside it.
TEST(GuardMovement, AChasingGuardStopsAtItsStrikeDistance) {
    World w;
    PlayerRig p(w);
    GuardOptions o;
    o.restart = false;
    GuardRig g(w, TreeOf({{"type", "Chase"}, {"victim", "{Victim}"}}), o);
    g.ai->hitDistance = 1.2f;
    g.ai->hitStopDistance = 0.8f;
    p.root->GetTransform()->SetPosition({0, 0, 0.8f});
    ASSERT_TRUE(g.tree->SetVariableValue("Victim", p.character));
    w.Frames(2);
    EXPECT_LT(
        Vector2Extentions::Distance2D(g.agent->Destination(), g.root->GetTransform()->Position()),
        1e-4f);
    EXPECT_LT(glm::length(g.agent->Velocity()), 1e-4f);
    EXPECT_TRUE(g.ai->IsHitting());

    p.root->GetTransform()->SetPosition({0, 0, 0.3f});  // walked into the guard
    w.Frames(1);
    EXPECT_NEAR(Vector2Extentions::Distance2D(g.agent->Destination(), {0, 0, 0.3f}), 0.8f, 1e-3f);
    EXPECT_LT(g.agent->Destination().z, 0.3f) << "backs off on its own side";

    p.root->GetTransform()->SetPosition({0, 0, 3});  // out of reach again: the chase goes on
    w.Frames(2);
    EXPECT_GT(
        Vector2Extentions::Distance2D(g.agent->Destination(), g.root->GetTransform()->Position()),
        2.f);
}
