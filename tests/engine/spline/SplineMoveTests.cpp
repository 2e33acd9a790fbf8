/*
 * Drives a splineMove along short waypoint paths frame by frame and checks where the object stands
 * and which notifications arrived, in which order. MakeRig builds the path and the guard and adds
 * listeners that write into the Rig's vectors; a test then calls StartMove, lets time pass with
 * Steps and compares those vectors with the waypoints. The Runtime has to exist before MakeRig
 * creates scene objects. Durations are counted in frames: 60 steps at speed 5 cover 5 units, so a
 * step is a sixtieth of a second.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/spline/PathManager.h"
#include "engine/spline/splineMove.h"
#include "tests/support/Frame.h"

using namespace engine;

namespace {

// Holds plain pointers to the scene's components and owns just the recordings. The listeners keep
// this struct's address, so it must stay in one place and outlive the stepping.
struct Rig {
    PathManager* path;
    splineMove* mover;
    std::vector<int> reached;        // from onPointReached
    std::vector<int> nodeEvents;     // from the per-node event list
    std::vector<Vector3> reachedAt;  // positions at each notification
};

// A guard and a path with waypoints at the given points.
std::unique_ptr<Rig> MakeRig(std::vector<Vector3> points, splineMove::LoopType loop,
                             splineMove::PathType type = splineMove::PathType::curved) {
    // On the heap because the listeners below capture the raw pointer: returning the unique_ptr
    // leaves the Rig where it is.
    auto rig = std::make_unique<Rig>();
    auto* pathObject = SceneObject::Create("Path");
    rig->path = pathObject->AddComponent<PathManager>();
    for (size_t i = 0; i < points.size(); ++i) {
        // The parent link is all that ties a waypoint to the path here, and creation order gives
        // the indices that the tests expect.
        auto* wp = SceneObject::Create("Waypoint" + std::to_string(i), pathObject->GetTransform());
        wp->GetTransform()->SetPosition(points[i]);
    }
    auto* guard = SceneObject::Create("Guard");
    rig->mover = guard->AddComponent<splineMove>();
    rig->mover->pathContainer = rig->path;
    rig->mover->loopType = loop;
    rig->mover->pathType = type;
    rig->mover->speed = 5;
    // One event slot per waypoint has to exist before the loop below indexes into the list.
    rig->mover->events.resize(points.size());
    Rig* r = rig.get();
    for (size_t i = 0; i < points.size(); ++i)
        rig->mover->events[i].AddListener([r, i] { r->nodeEvents.push_back(static_cast<int>(i)); });
    // The position is read inside the callback, so it shows where the object stood at the
    // notification, not where the frame left it.
    rig->mover->onPointReached.Add([r](int i) {
        r->reached.push_back(i);
        r->reachedAt.push_back(r->mover->GetTransform()->Position());
    });
    return rig;
}

void Steps(Runtime& rt, int frames) {
    for (int i = 0; i < frames; ++i) rt.Step(kDt);
}

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Two legs of 5 units with a right angle at waypoint 1. On the linear path a leg takes 60 frames
// at speed 5; tests on the curved path leave some frames to spare.
const std::vector<Vector3> kBend = {{0, 0, 0}, {5, 0, 0}, {5, 0, 5}};

}  // namespace

TEST(SplineMove, RaisesNodeNotificationsInOrderAndEndsOnTheLastWaypoint) {
    for (auto type : {splineMove::PathType::linear, splineMove::PathType::curved}) {
        SCOPED_TRACE(static_cast<int>(type));
        Runtime rt;
        auto rig = MakeRig(kBend, splineMove::LoopType::none, type);
        int ends = 0;
        rig->mover->onMoveEnd.Add([&] { ++ends; });
        // A frame passes before StartMove; the single 0 expected below also shows that nothing was
        // notified during it.
        rt.Step(kDt);
        rig->mover->StartMove();
        EXPECT_EQ(rig->reached, std::vector<int>{0});  // the start point is reached at once
        Steps(rt, 30);                                 // half a segment at 5 units/s
        EXPECT_EQ(rig->reached, std::vector<int>{0});
        // 230 frames in all are enough for about 19 units, well past the 10 of the straight path,
        // so both path types have finished.
        Steps(rt, 200);
        EXPECT_EQ(rig->reached, (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(rig->nodeEvents, (std::vector<int>{0, 1, 2}));
        ASSERT_EQ(rig->reachedAt.size(), 3u);
        // A frame covers about 0.08 units, far more than the tolerance of 0.001, so the mover must
        // be placed on the waypoint itself before it notifies.
        for (size_t i = 0; i < 3; ++i) ExpectNear(rig->reachedAt[i], kBend[i]);
        ExpectNear(rig->mover->GetTransform()->Position(), kBend[2]);
        EXPECT_EQ(ends, 1);
        EXPECT_FALSE(rig->mover->IsMoving());
    }
}

TEST(SplineMove, SpeedIsUnitsPerSecondAlongTheStraightPath) {
    Runtime rt;
    auto rig =
        MakeRig({{0, 0, 0}, {10, 0, 0}}, splineMove::LoopType::none, splineMove::PathType::linear);
    rig->mover->StartMove();
    Steps(rt, 60);
    ExpectNear(rig->mover->GetTransform()->Position(), {5, 0, 0}, 0.01f);
    Time::SetTimeScale(0);  // paused game: no movement
    Steps(rt, 30);
    ExpectNear(rig->mover->GetTransform()->Position(), {5, 0, 0}, 0.01f);
    Time::SetTimeScale(1);
}

// Expected orders: pingPong turns at an end without repeating that node, loop goes from 2 back to
// 0, and none stops at the last node. With reverse set, startPoint still counts in path order:
// starting at 2 gives 2, 1, 0.
TEST(SplineMove, LoopTypesDecideTheOrderOfNodes) {
    struct Case {
        splineMove::LoopType loop;
        bool reverse;
        int startPoint;
        std::vector<int> nodes;
    };
    const std::vector<Case> cases = {
        {splineMove::LoopType::pingPong, false, 0, {0, 1, 2, 1, 0, 1, 2}},
        {splineMove::LoopType::loop, false, 0, {0, 1, 2, 0, 1, 2}},
        {splineMove::LoopType::none, true, 2, {2, 1, 0}},
        {splineMove::LoopType::pingPong, true, 1, {1, 0, 1, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.loop));
        Runtime rt;
        auto rig = MakeRig(kBend, c.loop);
        rig->mover->reverse = c.reverse;
        rig->mover->startPoint = c.startPoint;
        rig->mover->StartMove();
        // Looping moves have no end, so stepping stops once enough nodes have been recorded; the
        // cap of 2000 frames keeps a stuck mover from hanging the test.
        for (int i = 0; i < 2000 && rig->reached.size() < c.nodes.size(); ++i) rt.Step(kDt);
        // Must come before the resize, which would pad a short recording with zeros that look like
        // visits to node 0.
        ASSERT_GE(rig->reached.size(), c.nodes.size());
        rig->reached.resize(c.nodes.size());
        EXPECT_EQ(rig->reached, c.nodes);
        for (size_t i = 0; i < c.nodes.size(); ++i)
            ExpectNear(rig->reachedAt[i], kBend[static_cast<size_t>(c.nodes[i])]);
    }
}

TEST(SplineMove, PausesOnANodeAndResumes) {
    Runtime rt;
    auto rig = MakeRig(kBend, splineMove::LoopType::none);
    int pauses = 0, resumes = 0;
    rig->mover->onPause.Add([&] { ++pauses; });
    rig->mover->onResume.Add([&] { ++resumes; });
    // The node handler pauses the mover: it must halt exactly on waypoint 1.
    rig->mover->events[1].AddListener([&] { rig->mover->Pause(); });
    rig->mover->StartMove();
    // 90 frames would carry the mover about 7.5 units, past the corner at 5, if the pause inside
    // the handler did not hold it there.
    Steps(rt, 90);
    EXPECT_TRUE(rig->mover->IsPaused());
    ExpectNear(rig->mover->GetTransform()->Position(), kBend[1]);
    Steps(rt, 120);
    ExpectNear(rig->mover->GetTransform()->Position(), kBend[1]);
    EXPECT_EQ(rig->reached, (std::vector<int>{0, 1}));

    rig->mover->Resume();
    EXPECT_FALSE(rig->mover->IsPaused());
    Steps(rt, 30);
    // About 2.5 units into the second leg; the bound is loose because the curve does not run
    // straight along z.
    EXPECT_GT(rig->mover->GetTransform()->Position().z, 0.5f);
    Steps(rt, 60);
    EXPECT_EQ(rig->reached, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(resumes, 1);
}

TEST(SplineMove, TimedPauseResumesByItself) {
    Runtime rt;
    auto rig =
        MakeRig({{0, 0, 0}, {10, 0, 0}}, splineMove::LoopType::none, splineMove::PathType::linear);
    rig->mover->StartMove();
    Steps(rt, 30);
    const Vector3 held = rig->mover->GetTransform()->Position();
    // One second is 60 frames: after 55 the pause still holds, and after 65 the mover has had a
    // few frames to advance.
    rig->mover->Pause(1);
    Steps(rt, 55);
    EXPECT_TRUE(rig->mover->IsPaused());
    ExpectNear(rig->mover->GetTransform()->Position(), held);
    Steps(rt, 10);
    EXPECT_FALSE(rig->mover->IsPaused());
    EXPECT_GT(rig->mover->GetTransform()->Position().x, held.x);
}

// A mover without a path (a watcher) stands still and says nothing; a path without waypoints is
// a broken level and is named.
TEST(SplineMove, StartAttemptComesFirstAndAMissingPathKeepsTheObjectInPlace) {
    Runtime rt;
    auto rig = MakeRig(kBend, splineMove::LoopType::none);
    std::vector<std::string> order;
    rig->mover->onMoveStart.Add([&] { order.push_back("start"); });
    rig->mover->onPointReached.Add([&](int i) { order.push_back("node" + std::to_string(i)); });
    rig->mover->StartMove();
    EXPECT_EQ(order, (std::vector<std::string>{"start", "node0"}));

    rig->mover->pathContainer = nullptr;
    // A spot off the path, so that any snap to a waypoint would show. The first StartMove was
    // still under way, so standing still below also proves that the new attempt ended that move.
    rig->mover->GetTransform()->SetPosition({3, 0, 3});
    order.clear();
    LogCapture log;
    rig->mover->StartMove();
    EXPECT_EQ(order, std::vector<std::string>{"start"});
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_TRUE(log.Lines().empty());
    Steps(rt, 30);
    ExpectNear(rig->mover->GetTransform()->Position(), {3, 0, 3});

    rig->mover->pathContainer = SceneObject::Create("Empty path")->AddComponent<PathManager>();
    rig->mover->StartMove();
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Errors()[0], "splineMove on 'Guard': pathContainer: the path has no waypoints");
    Steps(rt, 30);
    ExpectNear(rig->mover->GetTransform()->Position(), {3, 0, 3});
}

TEST(SplineMove, MoveToPathWalksToTheStartPointFirst) {
    Runtime rt;
    auto rig = MakeRig(kBend, splineMove::LoopType::none, splineMove::PathType::linear);
    rig->mover->GetTransform()->SetPosition({-5, 0, 0});
    // The walk from -5 to waypoint 0 is 5 units, or 60 frames. Node 0 is therefore not notified at
    // once as in the other tests: it is still missing at the start and is there after 65 frames.
    rig->mover->moveToPath = true;
    rig->mover->StartMove();
    EXPECT_TRUE(rig->reached.empty());
    Steps(rt, 30);
    ExpectNear(rig->mover->GetTransform()->Position(), {-2.5f, 0, 0}, 0.01f);
    Steps(rt, 35);
    EXPECT_EQ(rig->reached, std::vector<int>{0});
}

TEST(SplineMove, StopAndResetToStart) {
    Runtime rt;
    auto rig = MakeRig(kBend, splineMove::LoopType::pingPong);
    int stops = 0;
    rig->mover->onMoveStop.Add([&] { ++stops; });
    rig->mover->startPoint = 1;
    rig->mover->StartMove();
    Steps(rt, 30);
    // Pausing first makes Stop clear the paused state as well as the move.
    rig->mover->Pause();
    rig->mover->Stop();
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(rig->mover->IsMoving());
    EXPECT_FALSE(rig->mover->IsPaused());
    const Vector3 at = rig->mover->GetTransform()->Position();
    Steps(rt, 30);
    ExpectNear(rig->mover->GetTransform()->Position(), at);

    // Raises onMoveStop again although the mover has already stopped, and puts the object on
    // startPoint, here waypoint 1, not on waypoint 0.
    rig->mover->ResetToStart();
    EXPECT_EQ(stops, 2);
    ExpectNear(rig->mover->GetTransform()->Position(), kBend[1]);

    // Routines stopped from outside (as the patrol task does) do not stop a later start.
    rig->mover->StartMove();
    // Ends the running move without going through Stop, so the mover's own state is not told; the
    // next StartMove has to work regardless.
    rig->mover->StopAllRoutines();
    rig->mover->StartMove();
    Steps(rt, 30);
    EXPECT_GT(math::Distance(rig->mover->GetTransform()->Position(), kBend[1]), 1.f);
}
