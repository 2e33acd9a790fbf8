/*
 * Drives a character through hits, falls, carrying and movement in fixed frames, and checks its
 * locks, speeds, notifications and animator parameters against the time passed. Most tests start a
 * Runtime, build a Person into its scene, run one frame to settle it and only then act. The
 * Runtime has to come first, because MakePerson puts the person into the current one. The last
 * tests cover two separate components: constant-speed falling and attaching an object to a bone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/CharacterController.h"
#include "game/player/BoneChild.h"
#include "game/player/Character.h"
#include "game/player/CharacterFalling.h"
#include "game/player/HoldableObject.h"
#include "game/player/Holder.h"

using namespace engine;
using namespace game;

namespace {
const std::string kCharacterAssets = std::string(TIPTOE_FIXTURES) + "/player";
// At 0.05 s a frame, the 2 s knock-down lasts about 40 frames, and the 0.1 s margins the tests
// keep around each deadline are two frames wide.
constexpr float kCharacterDt = 0.05f;

// A person as the game builds one: the character on the root, the animator on its body, the
// holder on a child.
struct Person {
    // These pointers do not own anything: the scene holds the tree, so they are valid only while
    // the Runtime and the objects live.
    SceneObject* root;
    Character* character;
    Animator* animator;
    Holder* holder;
};

Person MakePerson(const std::string& controller = "Animations/CharacterRig") {
    Person p{};
    // Built detached and adopted whole, as a template is: every part is in place when the
    // first one wakes.
    auto root = SceneObject::CreateDetached("Person");
    auto body = SceneObject::CreateDetached("Body");
    p.animator = body->AddComponent<Animator>();
    p.animator->runtimeAnimatorController = Resources::Load<RuntimeAnimatorController>(controller);
    p.character = root->AddComponent<Character>();
    auto carrier = SceneObject::CreateDetached("Holder");
    p.holder = carrier->AddComponent<Holder>();
    // Linked before the tree enters the scene, so the holder already knows its character when it
    // wakes.
    p.holder->character = p.character;
    root->AdoptChild(std::move(body));
    root->AdoptChild(std::move(carrier));
    // Taken before the move below, which leaves `root` empty; the object itself stays at the same
    // address.
    p.root = root.get();
    std::vector<std::unique_ptr<SceneObject>> roots;
    roots.push_back(std::move(root));
    Runtime::Current()->GetScene().AdoptRoots(std::move(roots));
    return p;
}

// Runs frames until `seconds` of game time have passed since the call.
void StepFor(Runtime& rt, float seconds) {
    // Rounds instead of truncating: a quotient such as 2.1 / 0.05 may land just under 42 in
    // floating point, and cutting it off would lose a frame.
    for (int i = 0, n = static_cast<int>(std::lround(seconds / kCharacterDt)); i < n; ++i)
        rt.Step(kCharacterDt);
}

// Counts the character's notifications.
struct Listener {
    int hits = 0, downs = 0, ups = 0;
    // The callbacks capture `this`, so a Listener must stay at its address, uncopied, for as long
    // as the character can notify it.
    explicit Listener(Character* c) {
        c->onHit.Add({[this] { ++hits; }});
        c->onKnockDown.AddListener({[this] { ++downs; }});
        c->onOutFromKnockDown.AddListener({[this] { ++ups; }});
    }
};
}  // namespace

// No frame is run here: the defaults hold, and the animator and holder can be reached, as soon as
// the tree is in the scene. The numbers and names of the control types are pinned too, including
// the lower-case "player".
TEST(Character, DefaultsAndControlTypeNames) {
    Runtime rt({.assetsDir = kCharacterAssets});
    Person p = MakePerson();
    Character& c = *p.character;
    EXPECT_EQ(c.GetControlType(), Character::ControlType::AI);
    EXPECT_EQ(c.MoveSpeed(), 5);
    EXPECT_EQ(c.RotationSpeed(), 5);
    EXPECT_EQ(c.knockDownMult, 0.25f);
    EXPECT_EQ(c.moveAccuracy, 0.05f);
    EXPECT_EQ(c.knockDownTime, 2);
    EXPECT_EQ(c.GetAnimator(), p.animator);
    EXPECT_EQ(c.GetHolder(), p.holder);
    EXPECT_EQ(static_cast<int>(Character::ControlType::player), 0);
    EXPECT_EQ(static_cast<int>(Character::ControlType::AI), 1);
    EXPECT_STREQ(EnumNames<Character::ControlType>().NameOf(0), "player");
    EXPECT_STREQ(EnumNames<Character::ControlType>().NameOf(1), "AI");
}

// The knock-down and the fall run side by side: with the fixture's 1.5 s "FallFlat" the move
// lock ends first; with a 3 s clip it outlasts the 2 s knock-down.
TEST(Character, KnockDownAndFallTimeline) {
    // Each row is one moment after one hit. `speedFactor` scales the base speed of 5, so 0.25
    // means 1.25. Speed follows the knock-down while `canMove` follows the fall clip, which is why
    // "LongFall" at 2.1 s has full speed but is still locked.
    struct Case {
        const char* controller;
        bool fall;
        float at;  // seconds after the hit
        bool knockedDown, canMove;
        float speedFactor;
    };
    const Case cases[] = {
        {"Animations/CharacterRig", false, 0.0f, true, true, 0.25f},
        {"Animations/CharacterRig", false, 1.9f, true, true, 0.25f},
        {"Animations/CharacterRig", false, 2.1f, false, true, 1},
        {"Animations/CharacterRig", true, 0.0f, true, false, 0.25f},
        {"Animations/CharacterRig", true, 1.4f, true, false, 0.25f},
        {"Animations/CharacterRig", true, 1.6f, true, true, 0.25f},
        {"Animations/CharacterRig", true, 2.1f, false, true, 1},
        {"Animations/LongFall", true, 2.1f, false, false, 1},
        {"Animations/LongFall", true, 3.1f, false, true, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.controller) + (k.fall ? " fall" : " hit") + " at " +
                     std::to_string(k.at));
        // A new Runtime for each row, so no lock or timer from the previous hit carries over.
        Runtime rt({.assetsDir = kCharacterAssets});
        Person p = MakePerson(k.controller);
        rt.Step(kCharacterDt);
        p.character->Hit(k.fall);
        StepFor(rt, k.at);
        Character& c = *p.character;
        EXPECT_EQ(c.IsKnockDown(), k.knockedDown);
        EXPECT_EQ(c.IsCanMove.IsAllow(), k.canMove);
        EXPECT_EQ(c.IsCanRotate.IsAllow(), k.canMove);
        // Holding is barred by the knock-down, not by the fall: in the row at 1.6 s the character
        // may move again but still cannot hold.
        EXPECT_EQ(p.holder->IsCanHold().IsAllow(), !k.knockedDown);
        EXPECT_FLOAT_EQ(c.MoveSpeed(), 5 * k.speedFactor);
        EXPECT_FLOAT_EQ(c.RotationSpeed(), 5 * k.speedFactor);
    }
}

TEST(Character, AHitWhileKnockedDownChangesNothing) {
    Runtime rt({.assetsDir = kCharacterAssets});
    Person p = MakePerson();
    Listener l(p.character);
    rt.Step(kCharacterDt);
    p.character->Hit();
    EXPECT_EQ(l.hits, 1);
    EXPECT_EQ(l.downs, 1);
    StepFor(rt, 1);
    p.character->Hit(true);  // ignored: no fall, no second life lost
    EXPECT_EQ(l.hits, 1);
    EXPECT_EQ(l.downs, 1);
    EXPECT_TRUE(p.character->IsCanMove.IsAllow());
    // Still one entry: had the ignored hit added its own ban, the count would be two.
    EXPECT_EQ(p.holder->IsCanHold().forbidders().size(), 1u);
    // This reaches 2.1 s after the first hit. If the ignored hit had restarted the timer, the
    // character would stay down until 3 s and `ups` would still be 0.
    StepFor(rt, 1.1f);
    EXPECT_EQ(l.ups, 1);
    EXPECT_FALSE(p.character->IsKnockDown());
    p.character->Hit();  // upright again: accepted
    EXPECT_EQ(l.hits, 2);
}

// With a fall longer than the knock-down the character can be hit again while still locked;
// the counted locks then hold until both falls are over.
TEST(Character, OverlappingFallsKeepTheLockUntilTheLastEnds) {
    Runtime rt({.assetsDir = kCharacterAssets});
    Person p = MakePerson("Animations/LongFall");
    rt.Step(kCharacterDt);
    p.character->Hit(true);
    StepFor(rt, 2.1f);
    ASSERT_FALSE(p.character->IsKnockDown());
    p.character->Hit(true);  // at 2.1 s; the first fall ends at 3 s, the second at 5.1 s
    // Now at 3.1 s: the first fall has released its lock, but the second still holds one. A plain
    // on/off flag would have let the character move here.
    StepFor(rt, 1.0f);
    EXPECT_FALSE(p.character->IsCanMove.IsAllow());
    // Now at 5.2 s, just past the end of the second fall.
    StepFor(rt, 2.1f);
    EXPECT_TRUE(p.character->IsCanMove.IsAllow());
    EXPECT_TRUE(p.character->IsCanRotate.IsAllow());
}

TEST(Character, HitDropsTheCarriedObjectBeforeTheListenersHear) {
    Runtime rt({.assetsDir = kCharacterAssets});
    Person p = MakePerson();
    auto* box = SceneObject::Create("Box")->AddComponent<HoldableObject>();
    rt.Step(kCharacterDt);
    p.holder->PerformHold(box);
    ASSERT_TRUE(p.holder->IsHolding());
    ASSERT_TRUE(box->IsHolding());
    // Starts as true so that the test also fails if the listener is never called.
    bool heldDuringHit = true;
    p.character->onHit.Add({[&] { heldDuringHit = p.holder->IsHolding(); }});
    p.character->Hit();
    EXPECT_FALSE(heldDuringHit);
    EXPECT_FALSE(box->IsHolding());
    // Dropping also takes the box out of the hierarchy it was carried in, leaving it at the top
    // level of the scene.
    EXPECT_EQ(box->GetTransform()->Parent(), nullptr);
}

TEST(Character, FallSetsTheTriggerAndPlaysTheFall) {
    Runtime rt({.assetsDir = kCharacterAssets});
    Person p = MakePerson();
    rt.Step(kCharacterDt);
    p.character->Hit(false);
    rt.Step(kCharacterDt);
    EXPECT_EQ(p.animator->GetCurrentAnimatorStateInfo().name, "Idle");
    // Waits out the 2 s knock-down from the first hit; until then the second hit would be ignored
    // and no fall would start.
    StepFor(rt, 2.1f);
    p.character->Hit(true);
    rt.Step(kCharacterDt);
    EXPECT_EQ(p.animator->GetCurrentAnimatorStateInfo().name, "FallFlat");
}

// A clip that is not found counts as 0 s long, so the move lock is still taken but ends in the
// next frame. The knock-down has its own time and goes on.
TEST(Character, MissingFallClipLocksForOneFrame) {
    Runtime rt({.assetsDir = kCharacterAssets});
    Person p = MakePerson("Animations/NoFall");
    rt.Step(kCharacterDt);
    // Capturing starts after the set-up and before the hit, since the error is logged inside Hit
    // itself.
    LogCapture log;
    p.character->Hit(true);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"Cant find animation called FallFlat"});
    EXPECT_FALSE(p.character->IsCanMove.IsAllow());
    rt.Step(kCharacterDt);
    EXPECT_TRUE(p.character->IsCanMove.IsAllow());
    EXPECT_TRUE(p.character->IsKnockDown());
}

TEST(Character, GetAnimationLengthTakesTheFirstExactName) {
    Runtime rt({.assetsDir = kCharacterAssets});
    Person p = MakePerson();
    LogCapture log;
    // "fallflat" comes first but differs in case; a later 9 s "FallFlat" is never reached.
    EXPECT_FLOAT_EQ(Character::GetAnimationLength(p.animator, "FallFlat"), 1.5f);
    EXPECT_FLOAT_EQ(Character::GetAnimationLength(p.animator, "Walk"), 0.8f);
    EXPECT_TRUE(log.Errors().empty());
    // A missing name and a null animator give the same result: length 0 and one logged error
    // naming the clip, with no crash.
    EXPECT_EQ(Character::GetAnimationLength(p.animator, "Jump"), 0);
    EXPECT_EQ(Character::GetAnimationLength(nullptr, "Walk"), 0);
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"Cant find animation called Jump",
                                                      "Cant find animation called Walk"}));
}

// Velocity is measured after the frame's updates, so the animator sees a move one frame late;
// "MoveSpeed" is divided by the unscaled moveSpeed even while knocked down.
TEST(Character, AnimatorFollowsThePlanarVelocity) {
    Runtime rt({.assetsDir = kCharacterAssets});
    Person p = MakePerson();
    Transform* t = p.root->GetTransform();
    rt.Step(kCharacterDt);
    // Moves the transform directly, as a mover would, and then runs one frame. The argument is in
    // units per second, so {3, 0, 4} shifts the root by 0.15 and 0.2.
    auto moveAndStep = [&](Vector3 perSecond) {
        t->SetPosition(t->Position() + perSecond * kCharacterDt);
        rt.Step(kCharacterDt);
    };
    moveAndStep({3, 7, 4});  // 5 units/s on the ground plane; the climb is ignored
    // Velocity is the shift within one frame, 0.15 along x here; TimeScaledVelocity is that shift
    // per second, so its length is 5.
    EXPECT_NEAR(p.character->Velocity().x, 3 * kCharacterDt, 1e-5f);
    EXPECT_EQ(p.character->Velocity().y, 0);
    EXPECT_NEAR(glm::length(p.character->TimeScaledVelocity()), 5, 1e-3f);
    EXPECT_FALSE(p.animator->GetBool("Move"));  // not yet seen by Update
    moveAndStep({3, 0, 4});
    EXPECT_TRUE(p.animator->GetBool("Move"));
    EXPECT_NEAR(p.animator->GetFloat("MoveSpeed"), 1, 1e-3f);

    p.character->Hit();
    // Moves twice at 1 unit per second, because the update in the first of these frames still sees
    // the earlier speed of 5.
    moveAndStep({0.6f, 0, 0.8f});
    moveAndStep({0.6f, 0, 0.8f});
    EXPECT_NEAR(p.animator->GetFloat("MoveSpeed"), 0.2f, 1e-3f);  // 1 / 5, not 1 / 1.25

    struct Case {
        float speed;
        bool move;
    };
    // The speeds lie on both sides of 0.05, the default of `moveAccuracy`, and are judged per
    // second: at 0.06 the root shifts just 0.003 in a frame and still counts as moving.
    for (Case k : {Case{0.04f, false}, {0.06f, true}, {0, false}}) {
        moveAndStep({k.speed, 0, 0});
        moveAndStep({k.speed, 0, 0});
        EXPECT_EQ(p.animator->GetBool("Move"), k.move) << k.speed;
    }
}

// The first measurement must start from where the character stands. Measured from the origin, its
// first frame would look like a jump of (30, 0, -20).
TEST(Character, AFreshCharacterAwayFromTheOriginStandsStill) {
    Runtime rt({.assetsDir = kCharacterAssets});
    auto root = SceneObject::CreateDetached("Guard");
    root->GetTransform()->SetPosition({30, 0, -20});
    auto* character = root->AddComponent<Character>();
    auto* animator = root->AddComponent<Animator>();
    animator->runtimeAnimatorController =
        Resources::Load<RuntimeAnimatorController>("Animations/CharacterRig");
    std::vector<std::unique_ptr<SceneObject>> roots;
    roots.push_back(std::move(root));
    rt.GetScene().AdoptRoots(std::move(roots));
    rt.Step(kCharacterDt);
    // The animator sees a velocity one frame late, so a false jump in the first frame would show
    // in "Move" only now.
    rt.Step(kCharacterDt);
    EXPECT_EQ(character->Velocity(), (Vector3{0, 0, 0}));
    EXPECT_FALSE(animator->GetBool("Move"));
}

TEST(Character, StandsStillWhileTimeStands) {
    Runtime rt({.assetsDir = kCharacterAssets});
    Person p = MakePerson();
    Transform* t = p.root->GetTransform();
    rt.Step(kCharacterDt);
    // Gives the character a real speed first, 1 unit in 0.05 s or 20 per second, so that the
    // stopped frame has something to clear.
    t->SetPosition({1, 0, 0});
    rt.Step(kCharacterDt);
    Time::SetTimeScale(0);
    rt.Step(kCharacterDt);
    // A stopped frame lasts 0 s, so a plain division by its length would give infinity or NaN; the
    // speed has to come out as exactly zero.
    EXPECT_EQ(p.character->TimeScaledVelocity(), (Vector3{0, 0, 0}));
    EXPECT_FALSE(p.animator->GetBool("Move"));
    EXPECT_EQ(p.animator->GetFloat("MoveSpeed"), 0);
    // The scale is set through a static call, so it is put back to keep later tests from depending
    // on this one.
    Time::SetTimeScale(1);
}

TEST(Character, SpeedSettersWriteTheUnscaledFields) {
    Runtime rt({.assetsDir = kCharacterAssets});
    Person p = MakePerson();
    rt.Step(kCharacterDt);
    p.character->Hit();
    p.character->SetMoveSpeed(8);
    p.character->SetRotationSpeed(4);
    EXPECT_EQ(p.character->moveSpeed, 8);
    EXPECT_FLOAT_EQ(p.character->MoveSpeed(), 2);
    EXPECT_FLOAT_EQ(p.character->RotationSpeed(), 1);
}

TEST(CharacterFalling, SinksAtConstantSpeedUntilItLands) {
    Runtime rt({.assetsDir = kCharacterAssets});
    SceneObject* o = SceneObject::Create("Faller");
    o->GetTransform()->SetPosition({0, 10, 0});
    o->AddComponent<CharacterController>();
    o->AddComponent<CharacterFalling>();
    // The first frame only gets the components going; the drops are measured from the height it
    // leaves.
    rt.Step(kCharacterDt);
    float before = o->GetTransform()->Position().y;
    rt.Step(kCharacterDt);
    float a = o->GetTransform()->Position().y;
    rt.Step(kCharacterDt);
    float b = o->GetTransform()->Position().y;
    // Each frame sinks 9.81 * 0.05, about 0.49 units. With gravity building up speed, the second
    // drop would be larger than the first.
    EXPECT_NEAR(before - a, 9.81f * kCharacterDt, 1e-3f);
    EXPECT_NEAR(a - b, 9.81f * kCharacterDt, 1e-3f);  // no acceleration
}

TEST(BoneChild, AttachesKeepingTheWorldPoseThenAppliesTheRecordedPose) {
    Runtime rt({.assetsDir = kCharacterAssets});
    Person p = MakePerson();
    SceneObject* hand = SceneObject::Create("RightHand", p.animator->GetTransform());
    hand->GetTransform()->SetPosition({1, 2, 3});
    SceneObject* hat = SceneObject::Create("Torch");
    hat->GetTransform()->SetPosition({4, 0, 0});
    auto* child = hat->AddComponent<BoneChild>();
    child->bone = HumanBodyBones::RightHand;
    // Turned off so that the explicit call below is the only thing that attaches the object.
    child->setOnStart = false;
    child->SetToBoneChild(p.animator);
    EXPECT_EQ(hat->GetTransform()->Parent(), hand->GetTransform());
    // The object is now under a hand at (1, 2, 3) but has not moved in the world, so its local
    // position must have been recomputed.
    EXPECT_NEAR(glm::distance(hat->GetTransform()->Position(), Vector3{4, 0, 0}), 0, 1e-5f);

    SceneObject* other = SceneObject::Create("Hat");
    auto* onStart = other->AddComponent<BoneChild>();
    onStart->bone = HumanBodyBones::RightHand;
    onStart->anim = p.animator;
    // With this set, the recorded pose replaces the world pose and is read relative to the bone:
    // the hat ends 0.5 along the hand's own y axis, wherever it was before.
    onStart->useTRSData = true;
    onStart->trsData.position = {0, 0.5f, 0};
    onStart->trsData.rotation = math::Euler(0, 90, 0);
    rt.Step(kCharacterDt);  // attaches when it starts
    EXPECT_EQ(other->GetTransform()->Parent(), hand->GetTransform());
    EXPECT_EQ(other->GetTransform()->LocalPosition(), (Vector3{0, 0.5f, 0}));
    // Compared by angle, since two quaternions can describe the same rotation and still differ in
    // their components.
    EXPECT_LT(math::Angle(other->GetTransform()->LocalRotation(), math::Euler(0, 90, 0)), 1e-3f);

    // No such bone: the object stays where it is.
    SceneObject* loose = SceneObject::Create("Loose");
    auto* none = loose->AddComponent<BoneChild>();
    none->bone = HumanBodyBones::Head;
    none->setOnStart = false;
    none->SetToBoneChild(p.animator);
    EXPECT_EQ(loose->GetTransform()->Parent(), nullptr);
}
