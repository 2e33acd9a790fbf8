#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/StateMachineBehaviour.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "game/player/AnimatorEventReceiver.h"
#include "game/player/StateBehaviourEvent.h"

using namespace engine;
using namespace game;

namespace {
const std::string kAnimationEventAssets = std::string(TIPTOE_FIXTURES) + "/player";
constexpr float kAnimationEventDt = 0.02f;

// A person whose "Act" clip fires "Get", "get", "Fire" and "Hit" at 0.1 s steps, then fades
// back to "Idle"; the receiver sits next to the animator, as on a character's body. `lamp` is
// switched off by an editor reaction wired to "Fire".
struct Rig {
    Runtime rt{{.assetsDir = kAnimationEventAssets}};
    Animator* animator = nullptr;
    AnimatorEventReceiver* receiver = nullptr;
    SceneObject* lamp = nullptr;

    Rig() {
        lamp = SceneObject::Create("Lamp");
        auto body = SceneObject::CreateDetached("Body");
        animator = body->AddComponent<Animator>();
        animator->runtimeAnimatorController =
            Resources::Load<RuntimeAnimatorController>("Animations/EventRig");
        receiver = body->AddComponent<AnimatorEventReceiver>();
        AnimatorEventReceiver::EventAction fire;
        fire.eventName = "Fire";
        ReactionCall off;
        off.target = lamp;
        off.method = "SetActive";
        off.arg = false;
        fire.action.calls.push_back(off);
        receiver->events.push_back(fire);
        std::vector<std::unique_ptr<SceneObject>> roots;
        roots.push_back(std::move(body));
        rt.GetScene().AdoptRoots(std::move(roots));
        rt.Step(kAnimationEventDt);
    }
    void Play(float seconds) {
        animator->SetTrigger("Go");
        for (int i = 0, n = static_cast<int>(seconds / kAnimationEventDt + 0.5f); i < n; ++i)
            rt.Step(kAnimationEventDt);
    }
};
}  // namespace

TEST(AnimatorEventReceiver, RoutesClipEventsByExactName) {
    Rig r;
    std::vector<std::string> heard;
    r.receiver->AddListener("Get", {[&] { heard.push_back("Get 1"); }});
    r.receiver->AddListener("Fire", {[&] { heard.push_back("Fire"); }});
    r.receiver->AddListener("Get", {[&] { heard.push_back("Get 2"); }});
    r.receiver->AddListener("GET", {[&] { heard.push_back("GET"); }});
    r.receiver->AddListener("Put", {[&] { heard.push_back("Put"); }});

    r.Play(0.25f);  // "Get" and "get" have passed, "Fire" not yet
    EXPECT_EQ(heard, (std::vector<std::string>{"Get 1", "Get 2"}));
    EXPECT_TRUE(r.lamp->ActiveSelf());
    r.Play(0.1f);
    EXPECT_EQ(heard, (std::vector<std::string>{"Get 1", "Get 2", "Fire"}));
    EXPECT_FALSE(r.lamp->ActiveSelf());  // the editor-wired entry ran too

    // Clips and code reach the same entry point; a name nobody listens to does nothing.
    r.receiver->InvokeEvent("Put");
    r.receiver->InvokeEvent("Jump");
    EXPECT_EQ(heard.back(), "Put");
    EXPECT_EQ(heard.size(), 4u);
}

TEST(AnimatorEventReceiver, ListenersOfADestroyedOwnerAreSkipped) {
    Rig r;
    int heard = 0;
    SceneObject* guard = SceneObject::Create("Guard");
    r.receiver->AddListener("Hit", {[&] { ++heard; }, guard});
    r.receiver->InvokeEvent("Hit");
    r.rt.GetScene().Destroy(guard);
    r.rt.Step(kAnimationEventDt);
    r.receiver->InvokeEvent("Hit");
    EXPECT_EQ(heard, 1);
}

TEST(StateBehaviourEvent, ReportsLeavingItsStateOncePerPlay) {
    Rig r;
    auto made = StateBehaviourRegistry::Create("StateBehaviourEvent");
    ASSERT_NE(dynamic_cast<StateBehaviourEvent*>(made.get()), nullptr);

    auto* behaviour = r.animator->GetBehaviour<StateBehaviourEvent>();
    ASSERT_NE(behaviour, nullptr);
    int exits = 0;
    behaviour->onExitState.Add({[&] { ++exits; }});
    r.Play(0.45f);
    EXPECT_EQ(r.animator->GetCurrentAnimatorStateInfo().name, "Act");
    EXPECT_EQ(exits, 0);
    for (int i = 0; i < 10; ++i)
        r.rt.Step(kAnimationEventDt);  // past the clip's end and the 0.1 s fade
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(r.animator->GetCurrentAnimatorStateInfo().name, "Idle");
    r.Play(0.8f);
    EXPECT_EQ(exits, 2);

    // Another animator on the same controller has copies of its own.
    SceneObject* other = SceneObject::Create("Other");
    auto* second = other->AddComponent<Animator>();
    second->runtimeAnimatorController = r.animator->runtimeAnimatorController;
    EXPECT_NE(second->GetBehaviour<StateBehaviourEvent>(), behaviour);
}
