/*
 * Checks that overlapping camera shakes each raise their own start and completion, move the rig
 * only in the horizontal plane and bring it back exactly to rest. Frames are stepped by hand at 60
 * a second, so the counts depend on how many frames separate the two shakes. With reduced motion,
 * both events must still arrive although nothing moves.
 */
#include <gtest/gtest.h>

#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "game/core/PlayerSettings.h"
#include "game/guards/CameraShaker.h"

using namespace engine;
using namespace game;

TEST(CameraShaker, EveryShakeHasItsOwnEventsAndStaysLevel) {
    Runtime rt;
    SceneObject* rig = SceneObject::Create("Rig");
    const Vector3 rest{1, 2, 3};
    rig->GetTransform()->SetPosition(rest);
    auto* shaker = rig->AddComponent<CameraShaker>();
    int starts = 0, completes = 0;
    shaker->onStart.AddListener({[&] { ++starts; }});
    shaker->onComplete.AddListener({[&] { ++completes; }});
    rt.Step(1 / 60.f);

    shaker->Shake();
    bool moved = false;
    // Height is compared exactly on every frame, while any sideways offset is remembered, since a
    // single frame may happen to lie at rest.
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            rt.Step(1 / 60.f);
            const Vector3 p = rig->GetTransform()->Position();
            EXPECT_EQ(p.y, rest.y);
            moved |= p.x != rest.x || p.z != rest.z;
        }
    };
    frames(30);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(completes, 0);
    EXPECT_TRUE(moved);

    shaker->Shake();  // while the first is still running
    frames(2);
    EXPECT_EQ(starts, 2);
    // The first shake is now 30 + 2 + 40 = 72 frames old and the second 42, so a shake must last
    // longer than 42 frames and no more than 72 for exactly one to be complete.
    frames(40);  // the first one has ended
    EXPECT_EQ(completes, 1);
    frames(40);
    EXPECT_EQ(completes, 2);
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(rig->GetTransform()->Position(), rest);
}

TEST(CameraShaker, WithReducedMotionNothingMovesAndBothEventsComeAtOnce) {
    Runtime rt;
    rt.GetPrefs().SetInt(PlayerSettings::kReducedMotion, 1);
    SceneObject* rig = SceneObject::Create("Rig");
    const Vector3 rest{1, 2, 3};
    rig->GetTransform()->SetPosition(rest);
    auto* shaker = rig->AddComponent<CameraShaker>();
    int starts = 0, completes = 0;
    shaker->onStart.AddListener({[&] { ++starts; }});
    shaker->onComplete.AddListener({[&] { ++completes; }});
    shaker->Shake();
    // No frame has been stepped since the call, so both events must come from within Shake itself.
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(completes, 1);
    for (int i = 0; i < 30; ++i) {
        rt.Step(1 / 60.f);
        EXPECT_EQ(rig->GetTransform()->Position(), rest);
    }
}
