/*
 * Checks guard condition tasks by running each as the only task of a behaviour tree in a small
 * stepped world. A test builds the world, places the player and what it carries, then builds the
 * guard, whose tree reads and writes shared variables such as Victim. The tree is evaluated again
 * as the world steps, so one test can change the scene and look at the next result. Results are
 * read from the last reported end status, from the guard's list of seen characters and from the
 * tree variables.
 */
#include <gtest/gtest.h>

#include "GuardRig.h"
#include "game/guards/IsSeeVictim.h"

using namespace guardtest;

namespace {

// What the player carries.
enum class Carry { nothing, crate, installedCrate };

// The crate appears relative to where the player stands now, so move the player before calling
// this. Returns null when nothing is carried.
HoldableObject* GiveTo(PlayerRig& p, Carry carry) {
    if (carry == Carry::nothing) return nullptr;
    ObjectOptions o;
    o.installedOnStart = carry == Carry::installedCrate;
    HoldableObject* crate =
        MakeObject("Crate", p.root->GetTransform()->Position() + Vector3{2, 0, 2}, o);
    p.holder->PerformHold(crate);
    return crate;
}

// The names in braces bind to tree variables, so a test can set LoseDelay, or read Victim back,
// through the tree.
json SeeVictim(const char* holdType, const char* controlType = "player") {
    return {{"type", "IsSeeVictim"},
            {"victim", "{Victim}"},
            {"holdType", holdType},
            {"controlType", controlType},
            {"loseDelay", "{LoseDelay}"}};
}

struct LastStatus {
    // Starts as Running so that a tree that never ended fails a check for Success as well as one
    // for Failure.
    TaskStatus status = TaskStatus::Running;
    explicit LastStatus(BehaviorTree* tree) {
        // The callback keeps a pointer to this object, so it must stay in place while the tree
        // runs.
        tree->onBehaviorEnd.Add([this](TaskStatus s) { status = s; });
    }
};

}  // namespace

TEST(GuardConditions, WhoBecomesTheVictim) {
    struct Case {
        const char* holdType;
        const char* controlType;
        Carry carry;
        bool victim;
    } cases[] = {
        {"hold", "player", Carry::crate, true},
        {"hold", "player", Carry::nothing, false},
        // Carrying what stood in its place from the start is no theft.
        {"hold", "player", Carry::installedCrate, false},
        {"notHold", "player", Carry::nothing, true},
        {"notHold", "player", Carry::crate, false},
        {"anyway", "player", Carry::installedCrate, true},
        {"anyway", "player", Carry::nothing, true},
        {"anyway", "AI", Carry::crate, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.holdType) + " " + c.controlType + " carry " +
                     std::to_string(static_cast<int>(c.carry)));
        World w;
        PlayerRig p(w);
        p.root->GetTransform()->SetPosition({0, 0, 3});
        MakeSeeable(p);
        GiveTo(p, c.carry);
        GuardRig g(w, TreeOf(SeeVictim(c.holdType, c.controlType)));
        LastStatus last(g.tree);
        // Long enough for the cone's first search, which comes 0.2 s after start.
        w.Seconds(0.5f);
        // The player is seen in every case, so a Failure below comes from the hold or control type
        // and not from sight.
        ASSERT_EQ(g.ai->SeeCharactersList().size(), 1u);
        EXPECT_EQ(g.Victim(), c.victim ? p.character : nullptr);
        EXPECT_EQ(last.status, c.victim ? TaskStatus::Success : TaskStatus::Failure);
    }
}

TEST(GuardConditions, AVictimOutOfSightIsRememberedForTheLoseDelay) {
    World w;
    PlayerRig p(w);
    p.root->GetTransform()->SetPosition({0, 0, 3});
    MakeSeeable(p);
    GiveTo(p, Carry::crate);
    GuardRig g(w, TreeOf(SeeVictim("hold")));
    w.Seconds(0.5f);
    ASSERT_EQ(g.Victim(), p.character);

    p.root->GetTransform()->SetPosition({0, 0, 20});
    w.Seconds(0.3f);  // the cone's next search notices
    EXPECT_TRUE(g.ai->SeeCharactersList().empty());
    // About 1.8 s after the move the victim is still kept; by 2.3 s the delay has run out.
    w.Seconds(1.5f);
    EXPECT_EQ(g.Victim(), p.character);
    w.Seconds(0.5f);
    EXPECT_EQ(g.Victim(), nullptr);
    auto* see = dynamic_cast<IsSeeVictim*>(g.tree->RootTask());
    ASSERT_NE(see, nullptr);
    // The timer is back at -1 once the victim has been dropped.
    EXPECT_EQ(see->LoseTimer(), -1);
}

TEST(GuardConditions, PuttingTheObjectDownDropsTheVictimAtOnce) {
    World w;
    PlayerRig p(w);
    p.root->GetTransform()->SetPosition({0, 0, 3});
    MakeSeeable(p);
    GiveTo(p, Carry::crate);
    GuardRig g(w, TreeOf(SeeVictim("hold")));
    // With a delay of 100 s, running out of time cannot explain the victim being dropped below.
    g.tree->SetVariableValue("LoseDelay", 100.f);
    LastStatus last(g.tree);
    w.Seconds(0.5f);
    ASSERT_EQ(g.Victim(), p.character);

    p.holder->PerformRelease(false);
    w.Frames(1);
    EXPECT_EQ(g.ai->SeeCharactersList().size(), 1u);  // still in sight
    EXPECT_EQ(g.Victim(), nullptr);
    EXPECT_EQ(last.status, TaskStatus::Failure);
}

// The cases put the limit near half of hitDistance: with a reach of 2, 0.9 hits and 1.1 does not.
// The diagonal case is about 0.94 away, the root of 0.25 + 0.64.
TEST(GuardConditions, CanHitWithinPartOfTheReachOnTheGroundPlane) {
    struct Case {
        Vector3 at;
        float hitDistance;
        bool hit;
    } cases[] = {
        {{0, 0, 0.9f}, 2, true},
        {{0, 0, 1.1f}, 2, false},
        // Height does not count: 1.07 away in space, 0.95 on the ground.
        {{0, 0.4f, 0.95f}, 2, true},
        {{0.5f, 0, 0.8f}, 2, true},
        {{0, 0, 1.9f}, 4, true},
        {{0, 0, 2.1f}, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at z " << c.at.z << " reach " << c.hitDistance);
        World w;
        PlayerRig p(w);
        p.root->GetTransform()->SetPosition(c.at);
        MakeSeeable(p);
        GuardRig g(w,
                   TreeOf({{"type", "IsCanHit"}, {"victim", "{Victim}"}, {"holdType", "anyway"}}));
        g.ai->hitDistance = c.hitDistance;
        LastStatus last(g.tree);
        w.Seconds(0.5f);
        ASSERT_EQ(g.ai->SeeCharactersList().size(), 1u);
        EXPECT_EQ(last.status, c.hit ? TaskStatus::Success : TaskStatus::Failure);
    }
}

TEST(GuardConditions, AnObjectNeedsReturningWhileLooseOrInTheGuardsOwnHands) {
    World w;
    PlayerRig p(w);
    p.root->GetTransform()->SetPosition({0, 0, 10});
    HoldableObject* crate = GiveTo(p, Carry::crate);
    GuardRig g(w, TreeOf({{"type", "IsNeedToReturnObject"}, {"holdableObject", "{ReturnObject}"}}));
    LastStatus last(g.tree);

    w.Frames(2);
    EXPECT_EQ(last.status, TaskStatus::Failure);  // nothing to return

    ASSERT_TRUE(g.tree->SetVariableValue("ReturnObject", crate));
    w.Frames(2);
    EXPECT_EQ(last.status, TaskStatus::Failure);  // the player has it

    p.character->Hit(false);  // knocked down, it drops the crate
    w.Frames(2);
    ASSERT_FALSE(crate->IsHolding());
    EXPECT_EQ(last.status, TaskStatus::Success);

    // Being held is not what decides: the same crate failed in the player's hands and succeeds in
    // the guard's.
    g.holder->PerformHold(crate);
    w.Frames(2);
    EXPECT_EQ(last.status, TaskStatus::Success);  // on its way back
}
