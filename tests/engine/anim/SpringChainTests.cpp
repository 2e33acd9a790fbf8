/*
 * Builds a three-bone chain under an owner object, runs frames of kDt and checks where the bones
 * end up. The settings tests work on plain values, while the chain tests need a live Runtime
 * before MakeTail, because it creates scene objects. World positions of the bones show the swing,
 * and local positions and rotations show the return to rest.
 */
#include <gtest/gtest.h>

#include "engine/anim/SpringChain.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "tests/support/Frame.h"

using namespace engine;

namespace {

// Plain pointers to objects in the running scene, so a Tail is usable only while its Runtime
// lives.
struct Tail {
    SceneObject* owner;
    SpringChain* chain;
    std::vector<Transform*> bones;  // root first
};

// Three bones pointing forward from the owner, one unit apart.
Tail MakeTail(const SpringChainSettings& settings) {
    Tail t;
    t.owner = SceneObject::Create("Guard");
    Transform* parent = SceneObject::Create("Root", t.owner->GetTransform())->GetTransform();
    t.bones.push_back(parent);
    for (int i = 1; i <= 2; ++i) {
        Transform* b = SceneObject::Create("Bone" + std::to_string(i), parent)->GetTransform();
        b->SetLocalPosition({0, 0, 1});
        // Each yaw is relative to the parent: 10 degrees for Bone1, 20 for Bone2. The rest pose is
        // therefore bent, with the tip about 1.98 forward and 0.17 to the side, and a reset that
        // forgot rotations would be noticed.
        b->SetLocalEulerAngles({0, 10.f * i, 0});
        t.bones.push_back(b);
        parent = b;
    }
    t.chain = t.owner->AddComponent<SpringChain>();
    // The component already exists at this point, so its root and settings must be set before the
    // first Step.
    t.chain->m_Root = t.bones[0];
    t.chain->settings = settings;
    return t;
}

void Steps(Runtime& rt, int n) {
    for (int i = 0; i < n; ++i) rt.Step(kDt);
}
}  // namespace

TEST(SpringChainSettings, ValidateClampsEveryValueIntoRange) {
    SpringChainSettings s;
    s.m_UpdateRate = -5;
    s.m_Damping = 1.5f;
    s.m_Elasticity = -0.2f;
    s.m_Stiffness = 2;
    s.m_Inert = -1;
    s.m_Friction = 7;
    s.m_Radius = -0.3f;
    s.m_EndLength = -2;  // not a clamped value
    s.Validate();
    EXPECT_EQ(s.m_UpdateRate, 0);
    EXPECT_EQ(s.m_Damping, 1);
    EXPECT_EQ(s.m_Elasticity, 0);
    EXPECT_EQ(s.m_Stiffness, 1);
    EXPECT_EQ(s.m_Inert, 0);
    EXPECT_EQ(s.m_Friction, 1);
    EXPECT_EQ(s.m_Radius, 0);
    EXPECT_EQ(s.m_EndLength, -2);

    // Values already in range must come through Validate unchanged.
    SpringChainSettings inRange;
    inRange.m_Damping = 0.25f;
    inRange.m_UpdateRate = 30;
    inRange.Validate();
    EXPECT_EQ(inRange.m_Damping, 0.25f);
    EXPECT_EQ(inRange.m_UpdateRate, 30);
}

TEST(SpringChainSettings, CloneCopiesValuesAndSharesCurves) {
    SpringChainSettings s;
    s.m_DampingDistrib = std::make_shared<SpringCurve>();
    s.m_DampingDistrib->keys = {{0, 1}, {1, 0.5f}};
    s.m_Gravity = {0, -9, 0};
    SpringChainSettings c = s.Clone();
    EXPECT_EQ(c.m_DampingDistrib, s.m_DampingDistrib);
    EXPECT_EQ(c.m_Gravity, s.m_Gravity);
    // Writing to the clone leaves the original at its default of 0.1; only the curve objects are
    // shared.
    c.m_Damping = 0.9f;
    EXPECT_EQ(s.m_Damping, 0.1f);
    // Halfway between the keys (0, 1) and (1, 0.5) the value is 0.75.
    EXPECT_FLOAT_EQ(s.m_DampingDistrib->Evaluate(0.5f), 0.75f);
}

TEST(SpringChain, SwingsWhileEnabledAndReturnsToRestWhenDisabled) {
    Runtime rt;
    SpringChainSettings s;
    s.m_Gravity = {0, -10, 0};
    s.m_Elasticity = 0;  // nothing pulls it back up: it hangs
    s.m_Stiffness = 0;
    Tail t = MakeTail(s);
    std::vector<Vector3> restPositions;
    std::vector<Quaternion> restRotations;
    for (Transform* b : t.bones)
        restPositions.push_back(b->LocalPosition()), restRotations.push_back(b->LocalRotation());
    const Vector3 tipAtRest = t.bones[2]->Position();
    Steps(rt, 60);
    EXPECT_EQ(t.chain->BoneCount(), 3);
    const Vector3 tip = t.bones[2]->Position();
    EXPECT_LT(tip.y, tipAtRest.y - 0.3f);  // the tail hangs down
    // The bones may turn but not stretch: each pair stays one unit apart while the tail swings.
    EXPECT_NEAR(math::Distance(t.bones[0]->Position(), t.bones[1]->Position()), 1, 1e-3f);
    EXPECT_NEAR(math::Distance(t.bones[1]->Position(), t.bones[2]->Position()), 1, 1e-3f);

    t.chain->SetEnabled(false);
    // No frame runs between the switch and these checks, so SetEnabled(false) itself has to put
    // the pose back.
    for (size_t i = 0; i < t.bones.size(); ++i) {
        EXPECT_EQ(t.bones[i]->LocalPosition(), restPositions[i]);
        EXPECT_LT(math::Angle(t.bones[i]->LocalRotation(), restRotations[i]), 1e-3f);
    }
    Steps(rt, 10);  // stays at rest while off
    EXPECT_LT(math::Distance(t.bones[2]->Position(), tipAtRest), 1e-5f);

    // Back on: the swing starts again from the rest pose, without a jump.
    t.chain->SetEnabled(true);
    rt.Step(kDt);
    // The hanging tip was more than 0.3 below rest, so staying within 0.1 after one frame shows
    // that the old swing was not picked up again.
    EXPECT_LT(math::Distance(t.bones[2]->Position(), tipAtRest), 0.1f);
}

TEST(SpringChain, TheTailLagsBehindAMoveAndSettlesBack) {
    Runtime rt;
    SpringChainSettings s;  // defaults: damping, elasticity and stiffness 0.1
    Tail t = MakeTail(s);
    Steps(rt, 5);
    const Vector3 restOffset = t.bones[2]->Position() - t.bones[0]->Position();
    t.owner->GetTransform()->SetPosition({2, 0, 0});
    rt.Step(kDt);
    // Measured from the root bone, so the owner's own move of 2 cancels out and only the lag
    // remains.
    const Vector3 lagging = t.bones[2]->Position() - t.bones[0]->Position();
    EXPECT_LT(lagging.x, restOffset.x - 0.2f);  // left behind by the jump to +x
    Steps(rt, 240);
    const Vector3 settled = t.bones[2]->Position() - t.bones[0]->Position();
    EXPECT_NEAR(settled.x, restOffset.x, 0.02f);
    EXPECT_NEAR(settled.z, restOffset.z, 0.02f);
}
