#include <gtest/gtest.h>

#include "CharacterRigs.h"
#include "engine/anim/AnimatorOverrideController.h"
#include "engine/core/Log.h"

using namespace engine;
using namespace animtest;

TEST(CharacterRig, ControllersHaveTheParametersTheGameSets) {
    Runtime rt({.assetsDir = kGameAssets});
    LogCapture log;
    using T = AnimatorControllerParameterType;
    const std::vector<std::pair<std::string, T>> player = {
        {"Move", T::Bool},   {"MoveSpeed", T::Float}, {"Fall", T::Trigger},
        {"Get", T::Trigger}, {"Put", T::Trigger},     {"Hold", T::Bool}};
    std::vector<std::pair<std::string, T>> guard = player;
    guard.insert(guard.end(), {{"Hit", T::Trigger},
                               {"HitSpeed", T::Float},
                               {"Rifle", T::Bool},
                               {"Aiming", T::Bool},
                               {"Reloading", T::Bool}});
    for (auto [path, wanted] :
         {std::pair{"Animations/Player", player}, std::pair{"Animations/Guard", guard}}) {
        auto c = Resources::Load<AnimatorController>(path);
        ASSERT_TRUE(c) << path;
        for (const auto& [name, type] : wanted) {
            const int i = c->FindParameter(name);
            ASSERT_GE(i, 0) << path << " " << name;
            EXPECT_EQ(c->parameters[i].type, type) << path << " " << name;
        }
    }
    auto sneak = Resources::Load<AnimatorOverrideController>("Animations/PlayerSneak");
    ASSERT_TRUE(sneak);
    EXPECT_TRUE(log.Errors().empty()) << log.Errors()[0];
}

TEST(CharacterRig, ClipsFireTheEventsTheGameListensTo) {
    Runtime rt({.assetsDir = kGameAssets});
    Person p = MakePerson("Characters/GuardRig");
    ASSERT_TRUE(p.animator);
    p.animator->SetTrigger("Get");
    StepFor(rt, 1.5f);
    p.animator->SetTrigger("Put");
    StepFor(rt, 1.5f);
    p.animator->SetFloat("HitSpeed", 2);
    p.animator->SetTrigger("Hit");
    StepFor(rt, 0.3f);  // the blow lands within the first half of its clip at double speed
    EXPECT_EQ(p.events->Count("Hit"), 1);
    auto* exit = p.animator->GetBehaviour<StateBehaviourEvent>();
    ASSERT_NE(exit, nullptr);  // the hit state reports when it is left
    StepFor(rt, 0.5f);
    EXPECT_EQ(exit->exits, 1);
    // A shooter: aim, then the fire animation shoots once, then it reloads.
    p.animator->SetBool("Rifle", true);
    StepFor(rt, 0.5f);
    p.animator->SetBool("Aiming", true);
    StepFor(rt, 1.0f);
    EXPECT_EQ(p.events->Count("Fire"), 0);
    p.animator->SetBool("Aiming", false);
    StepFor(rt, 0.2f);
    EXPECT_EQ(p.events->Count("Fire"), 1);
    p.animator->SetBool("Reloading", true);
    StepFor(rt, 0.5f);
    EXPECT_EQ(p.animator->GetCurrentAnimatorStateInfo(1).name, "Reload");
    EXPECT_EQ(p.events->names, (std::vector<std::string>{"Get", "Put", "Hit", "Fire"}));
    // Falling flat is a clip of its own, its length what a knock-down locks for.
    float fall = 0;
    for (const auto& clip : p.animator->runtimeAnimatorController->animationClips())
        if (clip->GetName() == "FallFlat") fall = clip->length;
    EXPECT_GT(fall, 0.5f);
}

TEST(CharacterRig, PosesLookLikeAPerson) {
    Runtime rt({.assetsDir = kGameAssets});
    Person p = MakePerson("Characters/Rig");
    auto bone = [&](HumanBodyBones b) {
        Transform* t = p.animator->GetBoneTransform(b);
        EXPECT_NE(t, nullptr) << static_cast<int>(b);
        return t ? t->Position() : Vector3(0);
    };
    using B = HumanBodyBones;
    StepFor(rt, 0.5f);
    // Standing: head on top, feet on the floor, hands at the sides.
    EXPECT_NEAR(bone(B::Head).y, 1.6f, 0.08f);
    EXPECT_NEAR(bone(B::LeftFoot).y, 0.04f, 0.03f);
    EXPECT_NEAR(bone(B::RightFoot).y, 0.04f, 0.03f);
    EXPECT_LT(bone(B::LeftHand).x, -0.2f);
    EXPECT_GT(bone(B::RightHand).x, 0.2f);

    // Walking: over a stride the feet pass each other and the hands swing against them.
    p.animator->SetBool("Move", true);
    StepFor(rt, 0.3f);
    float widest = 0, lowestFoot = 1;
    bool armsOppose = true;
    for (int i = 0; i < 48; ++i) {
        rt.Step(1.f / 60);
        const float gap = bone(B::LeftFoot).z - bone(B::RightFoot).z;
        const float hands = bone(B::LeftHand).z - bone(B::RightHand).z;
        widest = std::max(widest, std::abs(gap));
        lowestFoot = std::min({lowestFoot, bone(B::LeftFoot).y, bone(B::RightFoot).y});
        if (std::abs(gap) > 0.5f && gap * hands > 0) armsOppose = false;
    }
    EXPECT_GT(widest, 0.45f);
    EXPECT_LT(lowestFoot, 0.08f);  // a foot stays on the ground
    EXPECT_TRUE(armsOppose);

    // Picking up: at the grab the hands are down near the floor in front.
    p.animator->SetBool("Move", false);
    StepFor(rt, 0.5f);
    p.animator->SetTrigger("Get");
    Vector3 handAtGrab{0};
    p.events->onEvent = [&](const std::string& name) {
        if (name == "Get") {
            handAtGrab = bone(B::RightHand);
            p.animator->SetBool("Hold", true);
        }
    };
    StepFor(rt, 1.5f);
    EXPECT_LT(handAtGrab.y, 0.45f);
    EXPECT_GT(handAtGrab.z, 0.2f);
    EXPECT_NEAR(bone(B::Hips).y, 0.95f, 0.03f);  // up again
    // Carrying: both hands in front of the chest, closer together than the shoulders.
    for (B hand : {B::LeftHand, B::RightHand}) {
        EXPECT_GT(bone(hand).z, 0.3f);
        EXPECT_GT(bone(hand).y, 0.85f);
        EXPECT_LT(bone(hand).y, 1.3f);
    }
    EXPECT_LT(bone(B::RightHand).x - bone(B::LeftHand).x, 0.4f);
    // Falling flat: the hips near the floor, the head as low as the hips.
    p.animator->SetTrigger("Fall");
    StepFor(rt, 1.0f);
    EXPECT_LT(bone(B::Hips).y, 0.3f);
    EXPECT_LT(bone(B::Head).y, 0.4f);
}
