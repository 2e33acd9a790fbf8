/*
 * Drives animators through a hand-stepped runtime and checks what comes out: the state they
 * report, the behaviours and events they call, and the angles of the bones they pose. A test that
 * needs a character creates the Runtime first, since the controllers are loaded by names relative
 * to its assets folder, then builds a small skeleton, sets parameters and steps time. Callbacks
 * land in counters and lists that the test reads back between steps. One exit counter is static
 * and runs on across tests, so it is only meaningful as a difference. The curve test needs no
 * runtime and samples a clip built in code.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorOverrideController.h"
#include "engine/anim/IAnimationEventReceiver.h"
#include "engine/anim/StateMachineBehaviour.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "tests/engine/anim/CharacterRigs.h"
#include "tests/support/Frame.h"

using namespace engine;

namespace {
const std::string kAnimatorAssets = std::string(TIPTOE_FIXTURES) + "/anim";

// Counts what the animator tells the state it sits on.
class ProbeBehaviour : public StateMachineBehaviour {
public:
    std::string label;
    int entered = 0, exited = 0, updated = 0;
    // Exits of every probe, for checks made after the animator has let its copies go.
    static inline int allExits = 0;
    // The label has no other writer here, so a test that finds it filled knows the controller's
    // stored data reached the behaviour through this visitor.
    void Reflect(FieldVisitor& v) override { v("label", label); }
    void OnStateEnter(Animator&, const AnimatorStateInfo&, int) override { ++entered; }
    void OnStateUpdate(Animator&, const AnimatorStateInfo&, int) override { ++updated; }
    void OnStateExit(Animator&, const AnimatorStateInfo&, int) override {
        ++exited;
        ++allExits;
    }
};
TIPTOE_STATE_BEHAVIOUR(ProbeBehaviour);

// Sits on the same object as the animator and receives its clip events through the interface.
// Names are kept in order of arrival with repeats, so an event that fires twice is counted twice.
class EventLog : public Behaviour, public IAnimationEventReceiver {
public:
    std::vector<std::string> names;
    void OnAnimationEvent(const std::string& name) override { names.push_back(name); }
    int Count(const std::string& name) const {
        return static_cast<int>(std::count(names.begin(), names.end(), name));
    }
};

// Plain borrowed pointers into the scene; nothing here deletes them.
struct Rig {
    SceneObject* root;
    Transform* hips;
    Transform* spine;
    Animator* animator;
    EventLog* events;
};

// Builds Person > Hips > Spine. The object names matter: the human bone lookup finds the spine by
// its name when the map has no entry for it.
Rig MakeRig(const std::string& controller) {
    Rig r;
    r.root = SceneObject::Create("Person");
    r.hips = SceneObject::Create("Hips", r.root->GetTransform())->GetTransform();
    r.spine = SceneObject::Create("Spine", r.hips)->GetTransform();
    r.animator = r.root->AddComponent<Animator>();
    r.animator->runtimeAnimatorController = Resources::Load<RuntimeAnimatorController>(controller);
    r.events = r.root->AddComponent<EventLog>();
    return r;
}

using animtest::StepFor;

// Folds an angle above 180 to its negative twin, so 350 reads as -10. Without it a bone a hair
// below zero would read near 360 and fail the comparisons with 0.
float PitchOf(const Transform* t) {
    float x = t->LocalEulerAngles().x;
    return x > 180 ? x - 360 : x;
}
}  // namespace

TEST(Animator, TriggerFiresItsTransitionOnceAndIsConsumed) {
    Runtime rt({.assetsDir = kAnimatorAssets});
    Rig r = MakeRig("Animations/Test");
    rt.Step(kDt);
    EXPECT_EQ(r.animator->GetCurrentAnimatorStateInfo().name, "Idle");
    r.animator->SetTrigger("Go");
    rt.Step(kDt);
    EXPECT_EQ(r.animator->GetCurrentAnimatorStateInfo().name, "Pick");
    EXPECT_FALSE(r.animator->GetBool("Go"));  // consumed by the transition it fired
    // Pick lasts 1.2 s and fades back over 0.2 s, so 3 s leaves ample room to be in Idle again.
    // Were the trigger still set, Pick would be entered a second time and the count below would
    // exceed 1.
    StepFor(rt, 3);
    EXPECT_EQ(r.animator->GetCurrentAnimatorStateInfo().name, "Idle");
    auto* probe = r.animator->GetBehaviour<ProbeBehaviour>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->label, "pick");
    EXPECT_EQ(probe->entered, 1);

    // A reset trigger fires nothing.
    r.animator->SetTrigger("Go");
    r.animator->ResetTrigger("Go");
    StepFor(rt, 0.5f);
    EXPECT_EQ(probe->entered, 1);
}

TEST(Animator, EventFiresOncePerPassEvenWithLargeSteps) {
    Runtime rt({.assetsDir = kAnimatorAssets});
    Rig r = MakeRig("Animations/Test");
    rt.Step(kDt);
    for (int play = 1; play <= 2; ++play) {
        r.animator->SetTrigger("Go");
        // Long enough for Pick to end and fade out, so the next round triggers from Idle again.
        // The log is never cleared, hence the count equals the number of plays.
        StepFor(rt, 2.5f);
        EXPECT_EQ(r.events->Count("Get"), play) << "play " << play;
    }
    // A looping clip passes its event once per loop, however the time is cut up.
    r.animator->SetBool("Move", true);
    // A short step takes the transition first, so that the long steps below are spent inside Walk.
    // The expected counts add up: 2, then 2 + 3 = 5, then 6.
    rt.Step(kDt);
    ASSERT_EQ(r.animator->GetCurrentAnimatorStateInfo().name, "Walk");
    rt.Step(2.5f);  // passes 0.5 and 1.5
    EXPECT_EQ(r.events->Count("Step"), 2);
    rt.Step(2.5f);  // passes 2.5, 3.5 and 4.5
    EXPECT_EQ(r.events->Count("Step"), 5);
    StepFor(rt, 1.0f, 0.25f);  // 5.5
    EXPECT_EQ(r.events->Count("Step"), 6);
}

TEST(Animator, LeavingAStateNotifiesItsExitOnEachAnimatorsOwnBehaviour) {
    Runtime rt({.assetsDir = kAnimatorAssets});
    Rig a = MakeRig("Animations/Test");
    Rig b = MakeRig("Animations/Test");
    auto* pa = a.animator->GetBehaviour<ProbeBehaviour>();
    auto* pb = b.animator->GetBehaviour<ProbeBehaviour>();
    ASSERT_TRUE(pa && pb);
    // Both rigs ask for the same controller, so a behaviour shared between them would mix their
    // counts. Separate copies are what keeps b's counters at zero while a plays.
    EXPECT_NE(pa, pb);
    a.animator->SetTrigger("Go");
    StepFor(rt, 1.0f);
    EXPECT_EQ(pa->entered, 1);
    EXPECT_EQ(pa->exited, 0);
    EXPECT_GT(pa->updated, 0);
    StepFor(rt, 0.3f);  // the clip ends at 1.2 s; the crossfade back to Idle takes 0.2 s
    EXPECT_TRUE(a.animator->IsInTransition() ||
                a.animator->GetCurrentAnimatorStateInfo().name == "Idle");
    // 1.0 + 0.3 + 0.3 = 1.6 s, past the 1.4 s at which the crossfade ends. Only then is the exit
    // count expected to be settled at 1.
    StepFor(rt, 0.3f);
    EXPECT_EQ(a.animator->GetCurrentAnimatorStateInfo().name, "Idle");
    EXPECT_EQ(pa->exited, 1);
    EXPECT_EQ(pb->entered + pb->exited, 0);

    // Play leaves a state at once, and tells it so.
    a.animator->Play("Pick");
    // No step lies between Play and these checks, so the enter and exit calls must happen inside
    // Play itself rather than on the next frame.
    EXPECT_EQ(pa->entered, 2);
    a.animator->Play("Walk");
    EXPECT_EQ(pa->exited, 2);
}

TEST(Animator, ClipListKeepsStoredOrderWithNamesAndLengths) {
    Runtime rt({.assetsDir = kAnimatorAssets});
    auto c = Resources::Load<AnimatorController>("Animations/Test");
    ASSERT_TRUE(c);
    std::vector<std::pair<std::string, float>> got;
    for (const auto& clip : c->animationClips()) got.emplace_back(clip->GetName(), clip->length);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, float>>{
                       {"Idle", 2.f}, {"Walk", 1.f}, {"Pick", 1.2f}}));
    // Both kinds of request share one loaded controller.
    EXPECT_EQ(c.get(), Resources::Load<RuntimeAnimatorController>("Animations/Test").get());
}

TEST(Animator, OverrideControllerSwapsAClipAndKeepsThePlayingState) {
    Runtime rt({.assetsDir = kAnimatorAssets});
    auto over = Resources::Load<AnimatorOverrideController>("Animations/Sneaky");
    ASSERT_TRUE(over);
    std::vector<std::string> names;
    for (const auto& clip : over->animationClips()) names.push_back(clip->GetName());
    // Sneak takes Walk's place in the list; the order and the other clips stay as in the base
    // controller.
    EXPECT_EQ(names, (std::vector<std::string>{"Idle", "Sneak", "Pick"}));

    Rig r = MakeRig("Animations/Test");
    r.animator->SetBool("Move", true);
    r.animator->SetFloat("MoveSpeed", 0.5f);
    StepFor(rt, 0.5f);
    ASSERT_EQ(r.animator->GetCurrentAnimatorStateInfo().name, "Walk");
    auto* probe = r.animator->GetBehaviour<ProbeBehaviour>();
    EXPECT_GT(PitchOf(r.hips), 5.f);  // the walk pitches the hips

    r.animator->runtimeAnimatorController = over;
    // One step must show the new pose in full: a blend with the walk would leave some pitch on the
    // hips and miss the 0.01 degree tolerance.
    rt.Step(kDt);
    EXPECT_EQ(r.animator->GetCurrentAnimatorStateInfo().name, "Walk");
    EXPECT_TRUE(r.animator->GetBool("Move"));
    EXPECT_FLOAT_EQ(r.animator->GetFloat("MoveSpeed"), 0.5f);
    EXPECT_EQ(r.animator->GetBehaviour<ProbeBehaviour>(), probe);  // listeners stay attached
    EXPECT_EQ(r.animator->GetCurrentAnimatorStateInfo().length, 2.f);
    EXPECT_NEAR(r.hips->LocalEulerAngles().z, 20.f, 0.01f);  // the sneak's pose, not the walk's
    EXPECT_NEAR(PitchOf(r.hips), 0.f, 0.01f);
}

TEST(Animator, StateSpeedIsMultipliedByItsFloatParameterAndTheAnimatorSpeed) {
    Runtime rt({.assetsDir = kAnimatorAssets});
    Rig r = MakeRig("Animations/Test");
    r.animator->SetBool("Move", true);
    struct Case {
        float moveSpeed, animatorSpeed, expected;
    };
    // Walk is 1 s long and plays for 0.5 s, so the result is 0.5 * MoveSpeed * animator speed; for
    // the fourth case 0.5 * 0.5 * 2 = 0.5. The third case expects 1, not 0: normalized time is not
    // wrapped when the loop completes.
    for (Case c : {Case{1, 1, 0.5f}, Case{0.5f, 1, 0.25f}, Case{2, 1, 1.f}, Case{0.5f, 2, 0.5f},
                   Case{0, 1, 0}}) {
        r.animator->SetFloat("MoveSpeed", c.moveSpeed);
        r.animator->speed = c.animatorSpeed;
        // Restarts the state from its beginning even when it is already playing; otherwise the
        // time of one case would carry into the next.
        r.animator->Play("Walk");
        StepFor(rt, 0.5f, 0.05f);
        EXPECT_NEAR(r.animator->GetCurrentAnimatorStateInfo().normalizedTime, c.expected, 1e-4f)
            << "MoveSpeed " << c.moveSpeed << ", speed " << c.animatorSpeed;
    }
}

TEST(Animator, PoseFollowsKeysCrossfadesAndReturnsUnanimatedBonesToRest) {
    Runtime rt({.assetsDir = kAnimatorAssets});
    Rig r = MakeRig("Animations/Test");
    // A non-zero offset makes it visible if Pick, which only rotates the spine, were to write a
    // position as well.
    r.spine->SetLocalPosition({0, 0.3f, 0});
    rt.Step(kDt);
    EXPECT_NEAR(r.hips->LocalPosition().y, 1.f, 1e-5f);  // Idle holds the hips up
    r.animator->SetTrigger("Go");
    rt.Step(kDt);
    StepFor(rt, 0.6f, 0.05f);  // 0.6 s into Pick: half of its 60 degree bend
    EXPECT_NEAR(PitchOf(r.spine), 30.f, 0.5f);
    EXPECT_NEAR(r.spine->LocalPosition().y, 0.3f,
                1e-6f);        // rotation only: the position is untouched
    StepFor(rt, 0.6f, 0.05f);  // the clip holds its end; the crossfade to Idle has begun
    // About 1.3 s into Pick, so half way through the 0.2 s fade. The bounds are wide because the
    // point is only that the angle lies between the bend of 60 and the rest of 0.
    StepFor(rt, 0.1f, 0.05f);
    ASSERT_TRUE(r.animator->IsInTransition());
    const float mid = PitchOf(r.spine);
    EXPECT_GT(mid, 5.f);
    EXPECT_LT(mid, 55.f);
    StepFor(rt, 0.3f, 0.05f);
    EXPECT_NEAR(PitchOf(r.spine), 0.f, 1e-3f);  // Idle leaves the spine alone: back at rest
}

TEST(Animator, ParametersSetBeforeBindingAreKeptAndWrongOnesLogOnce) {
    Runtime rt({.assetsDir = kAnimatorAssets});
    auto* o = SceneObject::Create("Early");
    auto* a = o->AddComponent<Animator>();
    a->SetBool("Move", true);  // before any controller: remembered
    a->SetFloat("MoveSpeed", 3);
    a->runtimeAnimatorController = Resources::Load<RuntimeAnimatorController>("Animations/Test");
    EXPECT_TRUE(a->GetBool("Move"));
    EXPECT_FLOAT_EQ(a->GetFloat("MoveSpeed"), 3);
    LogCapture log;
    for (int i = 0; i < 3; ++i) {
        a->SetBool("Nope", true);
        a->SetFloat("Move", 1);  // a bool, not a float
    }
    // Six wrong calls but two distinct mistakes, an unknown name and a wrong type, so two lines.
    // The mistyped call must also leave the bool as it was.
    EXPECT_EQ(log.Errors().size(), 2u);
    EXPECT_TRUE(log.Contains("no parameter called 'Nope'"));
    EXPECT_TRUE(a->GetBool("Move"));
}

TEST(Animator, HumanBonesComeFromTheMapOrFromBoneNames) {
    Runtime rt({.assetsDir = kAnimatorAssets});
    Rig r = MakeRig("Animations/Test");
    auto* grip = SceneObject::Create("Grip", r.spine)->GetTransform();
    // Nothing in the name Grip suggests a lower arm, so only the map entry can lead to it. Head is
    // in neither the map nor the skeleton and gives null.
    r.animator->humanBones.push_back({HumanBodyBones::RightLowerArm, grip});
    EXPECT_EQ(r.animator->GetBoneTransform(HumanBodyBones::RightLowerArm), grip);
    EXPECT_EQ(r.animator->GetBoneTransform(HumanBodyBones::Spine), r.spine);  // by name
    EXPECT_EQ(r.animator->GetBoneTransform(HumanBodyBones::Head), nullptr);
}

TEST(Animator, DisabledAnimatorsStandStill) {
    Runtime rt({.assetsDir = kAnimatorAssets});
    Rig r = MakeRig("Animations/Test");
    r.animator->SetBool("Move", true);
    r.animator->Play("Walk");
    rt.Step(0.1f);
    EXPECT_EQ(rt.Get<AnimationSystem>().Count(), 1u);
    r.animator->SetEnabled(false);
    EXPECT_EQ(rt.Get<AnimationSystem>().Count(), 0u);
    const float t = r.animator->GetCurrentAnimatorStateInfo().normalizedTime;
    StepFor(rt, 0.5f);
    EXPECT_EQ(r.animator->GetCurrentAnimatorStateInfo().normalizedTime, t);
    r.animator->SetEnabled(true);
    StepFor(rt, 0.5f);
    // Time resumes from where it stopped. If the 0.5 s spent disabled were caught up, this would
    // read t + 1.
    EXPECT_NEAR(r.animator->GetCurrentAnimatorStateInfo().normalizedTime, t + 0.5f, 1e-3f);
}

TEST(AnimationClip, SmoothCurvesPassThroughKeysAndJoinAcrossTheLoop) {
    AnimationClip clip;
    clip.length = 1;
    clip.loop = true;
    BoneTrack track;
    // The first and last keys are equal, so the loop closes on the same pose. Positions carry the
    // same shape scaled down: 30 degrees pairs with 0.3.
    for (auto [t, x] :
         {std::pair{0.f, 0.f}, {0.25f, 30.f}, {0.5f, 0.f}, {0.75f, -30.f}, {1.f, 0.f}}) {
        track.rotation.push_back({t, math::Euler(x, 0, 0)});
        track.position.push_back({t, {0, x / 100, 0}});
    }
    clip.tracks.push_back(track);
    auto pitch = [&](float t) {
        float x = math::ToEuler(clip.SampleRotation(track, clip.LocalTime(t))).x;
        return x > 180 ? x - 360 : x;
    };
    // The last pair lies in the third pass of the loop: 2.25 s maps to 0.25 s and must give that
    // key's 30 degrees.
    for (auto [t, x] :
         {std::pair{0.f, 0.f}, {0.25f, 30.f}, {0.5f, 0.f}, {0.75f, -30.f}, {2.25f, 30.f}}) {
        EXPECT_NEAR(pitch(t), x, 0.01f) << t;
        EXPECT_NEAR(clip.SamplePosition(track, clip.LocalTime(t)).y, x / 100, 1e-5f) << t;
    }
    // Rounder than straight lines: past a key's neighbour the curve still climbs towards it...
    EXPECT_GT(pitch(0.125f), 15.5f);
    // ...and the loop joins without a kink: the slope just before the end matches the start's.
    const float before = (pitch(1.0f) - pitch(0.99f)) / 0.01f,
                after = (pitch(1.01f) - pitch(1.0f)) / 0.01f;
    // Slopes are in degrees per second, taken over 0.01 s on either side of the seam. A straight
    // line to the 30 degree key would rise at 30 / 0.25 = 120, which puts the bound of 100 below
    // in scale.
    EXPECT_NEAR(before, after, std::abs(after) * 0.1f);
    EXPECT_GT(after, 100);  // rising through zero towards the 30 degree key
    clip.interpolation = AnimationClip::Interpolation::Linear;
    // Half way between the keys 0 and 30. The same clip and keys now give the straight-line value,
    // so the mode is read at sampling time.
    EXPECT_NEAR(pitch(0.125f), 15, 0.01f);
}

TEST(Animator, ChangingToAnotherMachineLeavesTheOldStatesAndKeepsFittingParameters) {
    Runtime rt({.assetsDir = kAnimatorAssets});
    Rig r = MakeRig("Animations/Test");
    r.animator->SetTrigger("Go");
    r.animator->SetFloat("MoveSpeed", 0.7f);
    rt.Step(kDt);
    auto* probe = r.animator->GetBehaviour<ProbeBehaviour>();
    ASSERT_EQ(probe->entered, 1);
    // Taken as a baseline because earlier tests may have added to the static count. After the swap
    // the probe pointer must not be followed, since its animator may have dropped that copy.
    const int exitsBefore = ProbeBehaviour::allExits;
    // A machine of its own, made in code: one state, no parameters but a float of the same name.
    auto other = std::make_shared<AnimatorController>();
    other->parameters.push_back({"MoveSpeed", AnimatorControllerParameterType::Float});
    other->layers.emplace_back();
    other->layers[0].states.push_back({.name = "Only"});
    other->Validate("code", "");
    r.animator->runtimeAnimatorController = other;
    rt.Step(kDt);
    EXPECT_EQ(ProbeBehaviour::allExits, exitsBefore + 1);  // the old copy heard its state end
    EXPECT_EQ(r.animator->GetBehaviour<ProbeBehaviour>(), nullptr);
    EXPECT_EQ(r.animator->GetCurrentAnimatorStateInfo().name, "Only");
    // The value survives because the new machine declares a float of the same name; Go has no
    // counterpart there and disappears.
    EXPECT_FLOAT_EQ(r.animator->GetFloat("MoveSpeed"), 0.7f);
    EXPECT_FALSE(r.animator->HasParameter("Go"));
    EXPECT_NEAR(PitchOf(r.spine), 0.f, 1e-3f);  // bones no clip animates now are back at rest
}
