/*
 * Drives a guard's controller through the events its parts raise and checks what it does to its
 * character, holder, cone and victim. A Level owns the runtime and builds guards and players; a
 * test then sets the tree's "Victim", calls Hit, and lets either the real animation or a hand-made
 * notification finish the blow. While a blow is pending, the guard keeps the victim cached and
 * forbids its holder to swing; the notification releases that lock. Other cases cover the list of
 * seen characters, turning the body and the cone's colour. Colours and turning are read after
 * stepping frames.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/RuntimeAnimatorController.h"
#include "engine/audio/Haptics.h"
#include "engine/bt/BehaviorTree.h"
#include "engine/bt/ExternalBehaviorTree.h"
#include "engine/bt/Task.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavAgent.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/audio/AudioManager.h"
#include "game/guards/CharacterAI.h"
#include "game/guards/FieldOfViewVisualization.h"
#include "game/player/AnimatorEventReceiver.h"
#include "game/player/Character.h"
#include "game/player/HoldableObject.h"
#include "game/player/Holder.h"
#include "game/player/StateBehaviourEvent.h"

using namespace engine;
using namespace game;

namespace {

const Color kChasing{1, 0, 0, 0.5f};
const Color kCalm{0, 1, 0, 0.5f};

// A guard as the level templates build one: character, path agent, tree and controller on the
// root, the animated body with its event receiver, the holder, and the eye with its cone.
struct Guard {
    // These pointers own nothing. The scene owns the objects once MakeGuard has handed them over,
    // so a Guard is usable only as long as its Level.
    SceneObject* root;
    Character* character;
    CharacterAI* ai;
    BehaviorTree* tree;
    Holder* holder;
    Animator* animator;
    AnimatorEventReceiver* receiver;
    FieldOfViewVisualization* fov;
    MeshRenderer* cone;

    // Works only because MakeGuard declares a variable of this name in the tree. The ASSERT leaves
    // just this helper on failure, and the test goes on.
    void SetVictim(Character* victim) { ASSERT_TRUE(tree->SetVariableValue("Victim", victim)); }
    Color ConeColor() { return cone->material()->GetColor("_Color"); }
};

struct Level {
    // The test body has no skeleton: the clips' complaints about missing bones stay here.
    LogCapture log;
    // Uses the real asset folder, because MakeGuard loads the guard's animator controller from
    // there.
    Runtime rt{{.assetsDir = std::string(TIPTOE_SOURCE_DIR) + "/assets"}};
    AudioManager* audio = SceneObject::Create("Audio")->AddComponent<AudioManager>();

    Level() {
        Frames(1);
        // Vibration is on in every test, so a landed blow shows up in Haptics::PlayCount.
        audio->SetIsVibrationOn(true);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt.Step(1 / 60.f);
    }

    // Builds the whole guard outside the scene and adopts it in one go at the end, so that its
    // components enter the scene with their references already set. The default tree is an empty
    // Sequence, which leaves hitting and chasing to the test.
    Guard MakeGuard(const Vector3& at, const char* name = "Guard",
                    const char* treeRoot = R"({"type": "Sequence"})") {
        Guard g{};
        auto root = SceneObject::CreateDetached(name);
        root->GetTransform()->SetPosition(at);
        g.character = root->AddComponent<Character>();
        root->AddComponent<NavAgent>();
        g.tree = root->AddComponent<BehaviorTree>();
        // The tree comes from JSON made here and not from an asset, so each test can choose its
        // root task. The "Victim" variable starts empty.
        g.tree->externalBehavior = ExternalBehaviorTree::FromJson(
            nlohmann::json{{"type", "ExternalBehaviorTree"},
                           {"name", "Guard"},
                           {"variables", nlohmann::json::parse(
                                             R"([{"name": "Victim", "type": "SharedCharacter"}])")},
                           {"root", nlohmann::json::parse(treeRoot)}},
            "GuardTest.json");

        auto body = SceneObject::CreateDetached("Body");
        g.animator = body->AddComponent<Animator>();
        g.animator->runtimeAnimatorController =
            Resources::Load<RuntimeAnimatorController>("Animations/Guard");
        g.receiver = body->AddComponent<AnimatorEventReceiver>();

        auto carrier = SceneObject::CreateDetached("Holder");
        g.holder = carrier->AddComponent<Holder>();
        g.holder->character = g.character;

        auto eye = SceneObject::CreateDetached("Eye");
        g.cone = eye->AddComponent<MeshRenderer>();
        g.fov = eye->AddComponent<FieldOfViewVisualization>();
        g.fov->viewMeshFilter = eye->AddComponent<MeshFilter>();

        // The renderer of the cone is not assigned here: the controller finds it by itself, which
        // the first test checks.
        g.ai = root->AddComponent<CharacterAI>();
        g.ai->eventReceiver = g.receiver;
        g.ai->fieldOfViewVisualization = g.fov;
        g.ai->behaviourTree = g.tree;
        g.ai->colorSeePlayer = kChasing;
        g.ai->colorNotSeePlayer = kCalm;

        root->AdoptChild(std::move(body));
        root->AdoptChild(std::move(carrier));
        root->AdoptChild(std::move(eye));
        // Taken before root is moved into the vector, as the unique_ptr is null afterwards. Moving
        // the owner does not move the object, so the pointers stored in g stay valid.
        g.root = root.get();
        std::vector<std::unique_ptr<SceneObject>> roots;
        roots.push_back(std::move(root));
        rt.GetScene().AdoptRoots(std::move(roots));
        return g;
    }

    // Unlike a guard, the player is created directly in the scene and has no animator, agent or
    // tree.
    Character* MakePlayer(const Vector3& at) {
        SceneObject* o = SceneObject::Create("Player");
        o->GetTransform()->SetPosition(at);
        auto* c = o->AddComponent<Character>();
        c->SetControlType(Character::ControlType::player);
        return c;
    }
};

}  // namespace

TEST(CharacterAI, WakesWithItsPartsAndTheAgentsSpeeds) {
    Level level;
    Guard g = level.MakeGuard({0, 0, 0});
    level.Frames(1);
    EXPECT_EQ(g.ai->GetCharacter(), g.character);
    ASSERT_NE(g.ai->GetAgent(), nullptr);
    EXPECT_EQ(g.ai->GetAgent(), g.root->GetComponent<NavAgent>());
    // The agent's speed is taken over from the character when the guard wakes, not set by
    // MakeGuard.
    EXPECT_EQ(g.ai->GetAgent()->maxSpeed, g.character->moveSpeed);
    EXPECT_EQ(g.ai->GetAgent()->rotationSpeed, 360);
    EXPECT_EQ(g.ai->visualizationRenderer.Get(), g.cone);
    // With holdSpeedEqualMoveSpeed left at its default, the result is the character's move speed
    // of 5. Switching the flag off makes the controller's own holdSpeed count, here 3.
    EXPECT_EQ(g.ai->HoldSpeed(), 5);
    g.ai->holdSpeedEqualMoveSpeed = false;
    g.ai->holdSpeed = 3;
    EXPECT_EQ(g.ai->HoldSpeed(), 3);
    g.ai->holdSpeedEqualMoveSpeed = true;
    g.character->Hit(false);
    // The flag is on again, so the slowdown of a knocked-down character reaches the hold speed as
    // well.
    EXPECT_FLOAT_EQ(g.ai->HoldSpeed(), 5 * g.character->knockDownMult);

    // The cone is hidden while the guard carries something.
    g.holder->onHold.Invoke(nullptr);
    EXPECT_FALSE(g.cone->IsEnabled());
    g.holder->onRelease.Invoke(nullptr);
    EXPECT_TRUE(g.cone->IsEnabled());
}

TEST(CharacterAI, SeesOtherCharactersButNeverItself) {
    Level level;
    Guard g = level.MakeGuard({0, 0, 0});
    Guard other = level.MakeGuard({0, 0, 3}, "Other");
    Character* player = level.MakePlayer({1, 0, 3});
    SceneObject* crate = SceneObject::Create("Crate");
    level.Frames(1);

    g.fov->onAddTarget.Invoke(g.root->GetTransform());
    g.fov->onAddTarget.Invoke(other.root->GetTransform());
    g.fov->onAddTarget.Invoke(crate->GetTransform());
    g.fov->onAddTarget.Invoke(player->GetTransform());
    // Four targets were reported but two are kept: the guard's own root is skipped, and the crate
    // has no Character. The others keep the order in which they were seen.
    ASSERT_EQ(g.ai->SeeCharactersList().size(), 2u);
    EXPECT_EQ(g.ai->SeeCharactersList()[0].Get(), other.character);
    EXPECT_EQ(g.ai->SeeCharactersList()[1].Get(), player);

    // The crate was never in the list and the second target is null; neither removal may disturb
    // the entries that are there.
    g.fov->onRemoveTarget.Invoke(crate->GetTransform());
    g.fov->onRemoveTarget.Invoke(nullptr);
    g.fov->onRemoveTarget.Invoke(other.root->GetTransform());
    ASSERT_EQ(g.ai->SeeCharactersList().size(), 1u);
    EXPECT_EQ(g.ai->SeeCharactersList()[0].Get(), player);
}

// The real hit animation: the trigger starts it and its hit moment lands the blow.
TEST(CharacterAI, BlowLandsAtTheAnimationsHitMoment) {
    Level level;
    Guard g = level.MakeGuard({0, 0, 0});
    Character* player = level.MakePlayer({0, 0, 1});
    level.Frames(2);
    EXPECT_EQ(g.ConeColor(), kCalm);
    g.SetVictim(player);
    // The counter is shared by the whole process, so tests compare against its value before the
    // blow.
    const int vibrations = Haptics::PlayCount();

    g.ai->Hit();
    EXPECT_TRUE(g.ai->IsHitting());
    EXPECT_EQ(g.ai->CachedTarget(), player);
    // The swing is locked from the call to Hit, well before the blow lands.
    EXPECT_FALSE(g.holder->IsCanSwing().IsAllow());
    level.Frames(1);
    EXPECT_EQ(g.ConeColor(), kChasing);

    // Waits at most 180 frames, three seconds, for the animation to reach its hit moment. The loop
    // stops on the very frame the player goes down, so the checks below see the state right after
    // the blow.
    for (int i = 0; i < 180 && !player->IsKnockDown(); ++i) level.Frames(1);
    EXPECT_TRUE(player->IsKnockDown());
    EXPECT_FALSE(g.ai->IsHitting());
    // A landed blow forgets its victim, so a later notification has nobody left to hit.
    EXPECT_EQ(g.ai->CachedTarget(), nullptr);
    EXPECT_TRUE(g.holder->IsCanSwing().IsAllow());
    EXPECT_EQ(Haptics::PlayCount(), vibrations + 1);
    EXPECT_EQ(Haptics::LastPlayed(), HapticType::HeavyImpact);
    level.Frames(1);
    EXPECT_EQ(g.ConeColor(), kCalm);
}

// The two notifications of one blow (the "Hit" event, then leaving the hit state), with the
// victim moved between them.
TEST(CharacterAI, BlowTestsTheReachAtEachNotification) {
    struct Case {
        const char* name;
        Vector3 atEvent, atExit;
        // Both numbers are running totals: 1 and 1 means that the second notification added
        // nothing.
        int hitsAtEvent, hitsAtExit;
    };
    const Case cases[] = {
        {"in reach", {0, 0, 1}, {0, 0, 1}, 1, 1},
        {"exactly at the reach", {2, 0, 0}, {2, 0, 0}, 1, 1},
        {"height does not count", {0, 6, 1.5f}, {0, 6, 1.5f}, 1, 1},
        {"out of reach, then back", {0, 0, 3}, {1, 0, 1}, 0, 1},
        {"out of reach both times", {0, 0, 3}, {2.1f, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new level for every row, so a player knocked down in one row cannot affect the next.
        Level level;
        Guard g = level.MakeGuard({0, 0, 0});
        Character* player = level.MakePlayer({0, 0, 1});
        int hits = 0;
        player->onHit.Add({[&] { ++hits; }});
        level.Frames(1);
        g.SetVictim(player);
        const int vibrations = Haptics::PlayCount();
        // The exit event is raised by hand below. No frame is stepped after Hit, so the real
        // animation cannot send notifications of its own in between.
        auto* exitEvent = g.animator->GetBehaviour<StateBehaviourEvent>();
        ASSERT_NE(exitEvent, nullptr);

        g.ai->Hit();
        // Moved after Hit, which shows that the distance is taken when the notification arrives
        // and not when the blow begins.
        player->GetTransform()->SetPosition(c.atEvent);
        g.receiver->InvokeEvent("Hit");
        // The first notification ends the blow and frees the swing whether or not it reached the
        // victim.
        EXPECT_FALSE(g.ai->IsHitting());
        EXPECT_TRUE(g.holder->IsCanSwing().IsAllow());
        EXPECT_EQ(hits, c.hitsAtEvent);
        // A miss keeps the victim cached, and that is what allows a second try on exit. In the
        // "then back" row the player is 3 away at the event, so nothing lands; at the exit the
        // distance is about 1.41 and the blow counts.
        EXPECT_EQ(g.ai->CachedTarget(), c.hitsAtEvent ? nullptr : player);

        player->GetTransform()->SetPosition(c.atExit);
        exitEvent->onExitState.Invoke();
        EXPECT_EQ(hits, c.hitsAtExit);
        EXPECT_EQ(player->IsKnockDown(), c.hitsAtExit == 1);
        // One vibration for each blow that lands and none for a miss.
        EXPECT_EQ(Haptics::PlayCount(), vibrations + c.hitsAtExit);
        EXPECT_TRUE(g.holder->IsCanSwing().IsAllow());
    }
}

TEST(CharacterAI, SecondHitBeforeTheMomentDoesNothing) {
    Level level;
    Guard g = level.MakeGuard({0, 0, 0});
    Character* first = level.MakePlayer({0, 0, 1});
    Character* second = level.MakePlayer({1, 0, 0});
    level.Frames(1);

    g.SetVictim(first);
    g.ai->Hit();
    g.SetVictim(second);
    // The first blow is still pending, so this call must neither change the cached victim nor add
    // another lock.
    g.ai->Hit();
    EXPECT_EQ(g.ai->CachedTarget(), first);
    // Exactly one request, which the single notification below can take back completely.
    EXPECT_EQ(g.holder->IsCanSwing().forbidders().size(), 1u);

    g.receiver->InvokeEvent("Hit");
    EXPECT_TRUE(first->IsKnockDown());
    EXPECT_FALSE(second->IsKnockDown());
    EXPECT_TRUE(g.holder->IsCanSwing().IsAllow());
}

TEST(CharacterAI, NoVictimOrNoBlowLeavesLocksAlone) {
    Level level;
    Guard g = level.MakeGuard({0, 0, 0});
    Character* player = level.MakePlayer({0, 0, 1});
    level.Frames(1);

    g.ai->Hit();  // "Victim" is empty
    // Without a victim no blow begins, so no lock is taken that nothing would release.
    EXPECT_FALSE(g.ai->IsHitting());
    EXPECT_TRUE(g.holder->IsCanSwing().IsAllow());

    // A notification without a blow takes back nobody else's request.
    int other = 0;
    g.holder->IsCanSwing().Disallow(&other);
    g.receiver->InvokeEvent("Hit");
    EXPECT_EQ(g.holder->IsCanSwing().forbidders(), std::vector<const void*>{&other});
    EXPECT_FALSE(player->IsKnockDown());

    // A blow whose victim has gone lands on nobody.
    g.SetVictim(player);
    g.ai->Hit();
    // Destroyed while the blow is pending. After the next frame the cached victim reads as null
    // instead of pointing at a dead object.
    engine::Destroy(player->GetSceneObject());
    level.Frames(1);
    EXPECT_EQ(g.ai->CachedTarget(), nullptr);
    g.receiver->InvokeEvent("Hit");
    EXPECT_FALSE(g.ai->IsHitting());
    // The guard's own request is gone although nobody was hit, and the other party's is still
    // there.
    EXPECT_EQ(g.holder->IsCanSwing().forbidders(), std::vector<const void*>{&other});
}

// Turning the body after the frame's movement: along the walk, or towards the victim mid-blow.
TEST(CharacterAI, TurnsAlongItsWalkOrToItsVictim) {
    struct Case {
        const char* name;
        bool walk, hitting, paused, rotationLocked;
        bool turns;
    };
    const Case cases[] = {
        {"walking", true, false, false, false, true},
        {"walking, turning locked", true, false, false, true, false},
        {"walking, paused", true, false, true, false, false},
        {"standing still", false, false, false, false, false},
        {"hitting", false, true, false, false, true},
        {"hitting, paused", false, true, true, false, false},
        {"hitting, turning locked", false, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level level;
        Guard g = level.MakeGuard({0, 0, 0});
        // The victim stands along +x, the same direction as the walk below, so one expected facing
        // serves both kinds of turning.
        Character* player = level.MakePlayer({1.5f, 0, 0});
        level.Frames(2);
        // The address of the table row serves as the identity of whoever forbids turning.
        if (c.rotationLocked) g.character->IsCanRotate.Disallow(&c);
        if (c.hitting) {
            g.SetVictim(player);
            g.ai->Hit();
        }
        if (c.paused) Time::SetTimeScale(0);
        Transform* body = g.root->GetTransform();
        // Four frames are enough for the full quarter turn from +z to +x.
        for (int i = 0; i < 4; ++i) {
            // The position is changed directly, with no path given to the agent, so the walking
            // direction can only come from how far the body moved: 0.05 along x in each frame.
            if (c.walk) body->SetPosition(body->Position() + Vector3{0.05f, 0, 0});
            level.Frames(1);
        }
        // The time scale is global and would otherwise keep the next row paused.
        Time::SetTimeScale(1);
        const Vector3 facing = body->Forward();
        if (c.turns) {
            EXPECT_NEAR(facing.x, 1, 1e-3f);
            EXPECT_NEAR(facing.z, 0, 1e-3f);
        } else {
            // A guard that does not turn still looks along +z, the way it was created.
            EXPECT_NEAR(facing.z, 1, 1e-3f);
        }
        EXPECT_NEAR(facing.y, 0, 1e-4f);
    }
}

TEST(CharacterAI, ConeTakesTheChasingColourWhileAChaseRuns) {
    Level level;
    // The tree's only task is a chase whose victim is bound to the tree variable, so the state
    // below comes from a running task and not from a call to Hit.
    Guard g = level.MakeGuard({0, 0, 0}, "Guard", R"({"type": "Chase", "victim": "{Victim}"})");
    // At 8 away the player is far outside the reach of 2.
    Character* player = level.MakePlayer({0, 0, 8});
    // Set before this guard has run a frame, so the chase has its victim when the tree starts.
    g.SetVictim(player);
    level.Frames(3);
    EXPECT_TRUE(g.ai->IsChasing());
    EXPECT_EQ(g.ConeColor(), kChasing);

    // The victim is gone: the chase fails and the tree ends.
    engine::Destroy(player->GetSceneObject());
    level.Frames(3);
    // Neither the flag nor the colour is reset by the test: both have to follow from the chase
    // ending.
    EXPECT_FALSE(g.ai->IsChasing());
    EXPECT_EQ(g.ConeColor(), kCalm);
}
