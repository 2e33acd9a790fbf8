/*
 * Checks that a position shake is an offset laid over the object's local position and taken away
 * again when the shake ends or is killed. The tests place a transform at kStart, start shakes with
 * Tween::ShakePosition, advance them with Runtime::Step and use the returned handle for callbacks,
 * state and killing. A shake of duration 1 spans 60 steps, and the loops stop just short of or
 * beyond that mark.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"
#include "tests/support/Frame.h"

using namespace engine;

namespace {
// No coordinate is zero or whole, so a return to the origin or to a rounded position cannot pass
// for a return to the start.
const Vector3 kStart{1.3f, 2.7f, -4.1f};

Transform* MakeRig() {
    Transform* t = SceneObject::Create("CameraRig")->GetTransform();
    t->SetLocalPosition(kStart);
    return t;
}
}  // namespace

TEST(Shake, MovesOnlyTheShakenAxesAndReturnsExactlyToTheStart) {
    Runtime rt;
    Transform* rig = MakeRig();
    int starts = 0, completes = 0;
    auto shake = Tween::ShakePosition(rig, 1, {1, 0, 1}, 10, 90, false, true);
    ASSERT_TRUE(shake);
    // The callbacks are attached after the shake exists and the start is still counted, so it is
    // not raised inside ShakePosition.
    shake->OnStart([&] { ++starts; }).OnComplete([&] { ++completes; });
    float maxAway = 0;
    // 59 frames, one short of the full second, so completion must not have been raised yet.
    for (int i = 0; i < 59; ++i) {
        rt.Step(kDt);
        const Vector3 p = rig->LocalPosition();
        EXPECT_EQ(p.y, kStart.y) << "frame " << i;
        // Keeps the largest distance over all the frames, since a single frame may happen to lie
        // close to the start.
        maxAway = std::max(maxAway, std::hypot(p.x - kStart.x, p.z - kStart.z));
        EXPECT_LE(std::abs(p.x - kStart.x), 1.0001f);
        EXPECT_LE(std::abs(p.z - kStart.z), 1.0001f);
    }
    EXPECT_GT(maxAway, 0.3f);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(completes, 0);
    // The second step leaves room for rounding in the summed frame times.
    rt.Step(kDt);
    rt.Step(kDt);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(shake->IsActive());
    EXPECT_EQ(rig->LocalPosition(), kStart);
}

TEST(Shake, KillPutsTheObjectBackAndCompletesOnlyWhenAsked) {
    Runtime rt;
    Transform* rig = MakeRig();
    int completes = 0;
    auto a = Tween::ShakePosition(rig, 2, {2, 2, 2});
    a->OnComplete([&] { ++completes; });
    for (int i = 0; i < 20; ++i) rt.Step(kDt);
    EXPECT_NE(rig->LocalPosition(), kStart);
    a->Kill();
    EXPECT_EQ(rig->LocalPosition(), kStart);
    EXPECT_EQ(completes, 0);

    auto b = Tween::ShakePosition(rig, 2, {2, 2, 2});
    b->OnComplete([&] { ++completes; });
    rt.Step(kDt);
    // Killing by target returns how many shakes it ended: 1, because the first one is already over
    // and no longer counts.
    EXPECT_EQ(Tween::Kill(rig, /*complete=*/true), 1);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(rig->LocalPosition(), kStart);
    b->Kill(true);  // already over: nothing happens
    EXPECT_EQ(completes, 1);
}

TEST(Shake, OverlappingShakesAddUpAndEachRaisesItsOwnCallbacks) {
    Runtime rt;
    Transform* rig = MakeRig();
    std::vector<std::string> calls;
    auto first = Tween::ShakePosition(rig, 1, {1, 0, 1});
    first->OnStart([&] { calls.push_back("start1"); }).OnComplete([&] {
        calls.push_back("done1");
    });
    for (int i = 0; i < 30; ++i) rt.Step(kDt);
    auto second = Tween::ShakePosition(rig, 1, {0, 0, 3});
    second->OnStart([&] { calls.push_back("start2"); }).OnComplete([&] {
        calls.push_back("done2");
    });
    // Frames 31 to 50, while both shakes run: the first ends at 60, the second at 90. The y axis
    // has no strength in either and must stay exactly equal.
    for (int i = 0; i < 20; ++i) {
        rt.Step(kDt);
        const Vector3 off = rig->LocalPosition() - kStart;
        const Vector3 sum = first->Offset() + second->Offset();
        EXPECT_NEAR(off.x, sum.x, 1e-4f);
        EXPECT_NEAR(off.z, sum.z, 1e-4f);
        EXPECT_EQ(rig->LocalPosition().y, kStart.y);
    }
    for (int i = 0; i < 60; ++i) rt.Step(kDt);
    EXPECT_EQ(calls, (std::vector<std::string>{"start1", "start2", "done1", "done2"}));
    EXPECT_EQ(rig->LocalPosition(), kStart);
}

TEST(Shake, RunsOnScaledTimeAndKeepsMotionFromElsewhere) {
    Runtime rt;
    Transform* rig = MakeRig();
    auto shake = Tween::ShakePosition(rig, 1, {1, 1, 1});
    Time::SetTimeScale(0);
    // Two seconds of frames, twice the shake's duration, must leave its elapsed time at exactly
    // zero.
    for (int i = 0; i < 120; ++i) rt.Step(kDt);
    EXPECT_TRUE(shake->IsActive());
    EXPECT_EQ(shake->Elapsed(), 0.f);
    Time::SetTimeScale(1);
    for (int i = 0; i < 30; ++i) rt.Step(kDt);
    // The rig is carried along meanwhile (a follow camera): that motion stays.
    rig->SetLocalPosition(rig->LocalPosition() + Vector3(10, 0, 0));
    // 70 frames on scaled time are past the end. Finishing must take off just the shake's own
    // offset: restoring a stored start position would lose the 10 units.
    for (int i = 0; i < 40; ++i) rt.Step(kDt);
    EXPECT_FALSE(shake->IsActive());
    EXPECT_NEAR(rig->LocalPosition().x, kStart.x + 10, 1e-4f);
    EXPECT_NEAR(rig->LocalPosition().y, kStart.y, 1e-5f);
    EXPECT_NEAR(rig->LocalPosition().z, kStart.z, 1e-5f);
}

TEST(Shake, SnappingRoundsTheShakenAxesOnly) {
    Runtime rt;
    Transform* rig = MakeRig();
    // The resulting position is rounded, not the offset: from 1.3, a whole offset of 2 would give
    // 3.3 and fail below. The handle is dropped here and the shake runs on without it.
    Tween::ShakePosition(rig, 1, {3, 0, 0}, 10, 90, /*snapping=*/true);
    for (int i = 0; i < 50; ++i) {
        rt.Step(kDt);
        const Vector3 p = rig->LocalPosition();
        EXPECT_EQ(p.x, std::round(p.x));
        EXPECT_EQ(p.y, kStart.y);
        EXPECT_EQ(p.z, kStart.z);
    }
    for (int i = 0; i < 20; ++i) rt.Step(kDt);
    EXPECT_EQ(rig->LocalPosition(), kStart);
}

TEST(Shake, ADestroyedTargetEndsItsShakeQuietly) {
    Runtime rt;
    Transform* rig = MakeRig();
    int completes = 0;
    auto shake = Tween::ShakePosition(rig, 1, {1, 1, 1});
    shake->OnComplete([&] { ++completes; });
    rt.Step(kDt);
    // Two steps follow so that both the destruction and the tween system's update have taken
    // place. The rig pointer must not be used from here on.
    Destroy(rig->GetSceneObject());
    rt.Step(kDt);
    rt.Step(kDt);
    EXPECT_FALSE(shake->IsActive());
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(rt.Get<TweenSystem>().ActiveCount(), 0);
    // A null target yields an empty handle instead of a shake, so callers have to test the handle
    // before using it.
    EXPECT_FALSE(Tween::ShakePosition(nullptr, 1, {1, 1, 1}));
}
