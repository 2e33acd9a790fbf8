/*
 * The tests drive a patrolling guard through its path nodes and check when its mover pauses and
 * which way the guard faces. MakeGuard builds the scene objects, and the controller hooks each
 * node's events into the mover's per-waypoint events as the guard wakes. Some tests let the mover
 * travel to a node with StartMove, while others invoke a waypoint event by hand, which runs the
 * node without any movement. Time passes only through Runtime steps, so a Runtime has to exist
 * before a guard is made. The last two tests load node settings from fixture assets instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/spline/PathManager.h"
#include "engine/spline/splineMove.h"
#include "game/guards/CharacterAI.h"
#include "game/guards/SplineMoveController.h"
#include "game/guards/SplineNodeSettings.h"
#include "game/player/Character.h"
#include "tests/game/guards/GuardSteps.h"

using namespace engine;
using namespace game;

namespace {

// Only the two loading tests pass this as their assets directory; the guard tests build their
// settings in code and run on a default Runtime.
const std::string kSplineMoveControllerAssets = std::string(TIPTOE_FIXTURES) + "/guards";

using Settings = SplineNodeSettings;

std::unique_ptr<Settings::SplineEvent> Wait(float seconds) {
    auto e = std::make_unique<Settings::SplineEventWait>();
    e->waitTime = seconds;
    return e;
}

// The keys map the share of the time passed to the share of the angle turned. With angle 120 and a
// key {0.5, 1}, the guard is 120 degrees off its starting facing at half time; the default keys
// turn it at an even rate.
std::unique_ptr<Settings::SplineEvent> Rotate(float angle, float seconds,
                                              std::vector<Vector2> keys = {{0, 0}, {1, 1}}) {
    auto e = std::make_unique<Settings::SplineEventRotate>();
    e->angle = angle;
    e->waitTime = seconds;
    e->curve.keys = std::move(keys);
    return e;
}

std::unique_ptr<Settings::SplineEvent> RandomBreaker(float value) {
    auto e = std::make_unique<Settings::SplineEventRandomBreaker>();
    e->randomValue = value;
    return e;
}

std::unique_ptr<Settings::SplineEvent> IterationBreaker(int everyStep) {
    auto e = std::make_unique<Settings::SplineEventInterationBreaker>();
    e->everyStep = everyStep;
    return e;
}

// The events are move-only pointers, so they come in by value and are moved into the list. The
// comma fold appends them from left to right, and that order matters: a breaker decides only about
// the events that stand after it.
template <class... E>
std::shared_ptr<Settings> Node(E... events) {
    auto s = std::make_shared<Settings>();
    (s->events.emplace_back(std::move(events)), ...);
    return s;
}

// The pointers own nothing and are used only while the test's Runtime is alive.
struct Guard {
    SceneObject* object;
    splineMove* mover;
    SplineMoveController* controller;
    Character* character;
    Transform* transform() const { return object->GetTransform(); }
};

// A guard with a mover on a path through `points` (none: no path container at all) and a
// patrol controller with the given node settings, woken after everything is wired.
Guard MakeGuard(const std::vector<Vector3>& points,
                std::vector<SplineMoveController::NodeSettings> nodes,
                splineMove::LoopType loop = splineMove::LoopType::none) {
    Guard g{};
    PathManager* path = nullptr;
    if (!points.empty()) {
        auto* pathObject = SceneObject::Create("Path");
        path = pathObject->AddComponent<PathManager>();
        for (size_t i = 0; i < points.size(); ++i)
            SceneObject::Create("Waypoint" + std::to_string(i), pathObject->GetTransform())
                ->GetTransform()
                ->SetPosition(points[i]);
    }
    g.object = SceneObject::Create("Guard");
    // The components are added to an inactive object so that none of them wakes before the path,
    // the loop type and the node list are in place. Activating it too early would let the
    // controller look at an empty setup.
    g.object->SetActive(false);
    g.character = g.object->AddComponent<Character>();
    auto* ai = g.object->AddComponent<CharacterAI>();
    g.mover = g.object->AddComponent<splineMove>();
    g.mover->pathContainer = path;
    g.mover->pathType = splineMove::PathType::linear;
    g.mover->loopType = loop;
    g.mover->speed = 5;
    g.controller = g.object->AddComponent<SplineMoveController>();
    g.controller->spMove = g.mover;
    g.controller->characterAI = ai;
    g.controller->splineEvents = std::move(nodes);
    // The controller attaches its nodes during this call. Its configuration errors and any
    // corrected end-node facing are therefore visible as soon as MakeGuard returns, before the
    // first step, and a test that wants the log has to open its LogCapture earlier.
    g.object->SetActive(true);
    return g;
}

// This fills only the waypoint index and the shared settings; the node's own event list stays
// empty.
SplineMoveController::NodeSettings At(int index, std::shared_ptr<Settings> settings) {
    return {index, std::move(settings)};
}

using guardtest::StepFor;
using guardtest::Yaw;

// The size of the turn without its direction, taken the short way round: 350 and 10 are 20 degrees
// apart, and 180 and -180 are the same facing.
float AngleBetweenYaws(float a, float b) {
    return std::fabs(math::DeltaAngle(a, b));
}

}  // namespace

TEST(SplineMoveController, WaitHoldsTheMoverAndTheFacingThenGoesOn) {
    Runtime rt;
    Guard g = MakeGuard({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, {At(1, Node(Wait(3)))});
    rt.Step(kDt);
    g.mover->StartMove();
    int pausedFrames = 0;
    float heldYaw = 0;
    // The frame cap ends the loop for a guard that never leaves the node, so a hang shows up as a
    // failed expectation below.
    for (int i = 0; i < 400 && g.transform()->Position().x < 6; ++i) {
        rt.Step(kDt);
        if (!g.mover->IsPaused()) continue;
        // The first paused frame sets the reference facing, and the later ones are compared with
        // it. No particular yaw is assumed for the arrival.
        if (pausedFrames++ == 0) heldYaw = Yaw(g.transform());
        EXPECT_NEAR(g.transform()->Position().x, 5, 1e-4f);
        EXPECT_NEAR(Yaw(g.transform()), heldYaw, 1e-3f);
    }
    // The pause begins and ends on whole frames, hence a tolerance of two of them.
    EXPECT_NEAR(pausedFrames * kDt, 3, 2 * kDt);
    EXPECT_GT(g.transform()->Position().x, 5.5f);  // it went on
}

// A node's own events (a wait tuned for one guard in the level) are used in place of the
// shared settings, or stand alone.
TEST(SplineMoveController, ANodesOwnEventsWinOverTheSharedSettings) {
    for (bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "with shared settings" : "own events only");
        Runtime rt;
        LogCapture log;
        SplineMoveController::NodeSettings node = At(1, shared ? Node(Wait(3)) : nullptr);
        // The two lengths tell the outcomes apart: 1 s means the node's own event replaced the
        // shared one, 3 s would mean the shared one won, and 4 s that both ran.
        node.events.emplace_back(Wait(1));
        Guard g = MakeGuard({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, {node});
        rt.Step(kDt);
        g.mover->StartMove();
        int pausedFrames = 0;
        for (int i = 0; i < 400 && g.transform()->Position().x < 6; ++i) {
            rt.Step(kDt);
            if (g.mover->IsPaused()) ++pausedFrames;
        }
        EXPECT_NEAR(pausedFrames * kDt, 1, 2 * kDt);
        EXPECT_TRUE(log.Errors().empty());
    }
}

TEST(SplineMoveController, BreakersDecideWhetherTheRestOfTheNodeRuns) {
    // A pass is "waited" when the wait after the breaker has paused the mover within the
    // node's notification.
    struct Case {
        int everyStep;
        // One entry per pass, counted from pass 1. With everyStep 3 the wait is reached on passes
        // 3 and 6; both 1 and -1 let every pass through, and 0 lets none through.
        std::vector<bool> waits;
    } cases[] = {
        {2, {false, true, false, true, false, true}},
        {3, {false, false, true, false, false, true}},
        {1, {true, true, true, true, true, true}},
        {-1, {true, true, true, true, true, true}},
        {0, {false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.everyStep);
        Runtime rt;
        Guard g = MakeGuard({{0, 0, 0}, {5, 0, 0}},
                            {At(0, Node(IterationBreaker(c.everyStep), Wait(0.1f)))});
        rt.Step(kDt);
        std::vector<bool> waits;
        for (size_t pass = 0; pass < c.waits.size(); ++pass) {
            g.mover->events[0].Invoke();
            // This is read before any step, because a node's events start running inside the
            // notification itself. The 0.2 s that follow outlast the 0.1 s wait, so each pass
            // starts with the mover released.
            waits.push_back(g.mover->IsPaused());
            StepFor(rt, 0.2f);
            EXPECT_FALSE(g.mover->IsPaused());
        }
        EXPECT_EQ(waits, c.waits);
    }
}

TEST(SplineMoveController, RandomBreakerTurnsAboutHalfOfThePasses) {
    Runtime rt;
    Guard g =
        MakeGuard({{0, 0, 0}, {5, 0, 0}}, {At(0, Node(RandomBreaker(0.5f), Rotate(90, 0.05f)))});
    rt.Step(kDt);
    int turned = 0, straight = 0;
    for (int pass = 0; pass < 200; ++pass) {
        // The turns add up from pass to pass, so each one is measured from the facing just before
        // it.
        const float before = Yaw(g.transform());
        g.mover->events[0].Invoke();
        StepFor(rt, 0.1f);
        const float change = AngleBetweenYaws(before, Yaw(g.transform()));
        if (std::fabs(change - 90) < 0.01f) ++turned;
        if (change < 0.01f) ++straight;
    }
    // A pass cannot meet both conditions above, so a total of 200 leaves no room for a partial
    // turn.
    EXPECT_EQ(turned + straight, 200);  // every pass either turns fully or not at all
    // With a chance of one half, 100 of the 200 passes are expected, with a standard deviation of
    // about 7. The bound of 70 lies some four deviations below that, which makes a chance failure
    // very rare.
    EXPECT_GT(turned, 70);
    EXPECT_GT(straight, 70);
}

TEST(SplineMoveController, RotateFollowsItsCurve) {
    struct Case {
        const char* name;
        std::vector<Vector2> keys;
        float angle, seconds;
        float midway, end;  // yaw change half-way through and at the end
    } cases[] = {
        {"linear", {{0, 0}, {1, 1}}, 90, 1, 45, 90},
        {"linear, to the left", {{0, 0}, {1, 1}}, -60, 1, -30, -60},
        {"out and back", {{0, 0}, {0.5f, 1}, {1, 0}}, 120, 1, 120, 0},
        {"no time", {{0, 0}, {1, 1}}, 90, 0, 90, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Runtime rt;
        Guard g =
            MakeGuard({{0, 0, 0}, {5, 0, 0}}, {At(0, Node(Rotate(c.angle, c.seconds, c.keys)))});
        rt.Step(kDt);
        // Starting at 10 instead of 0 shows that the angle is added to the current facing: a 90
        // degree turn has to end at 100, not at 90. The signed differences below also tell a left
        // turn from a right one.
        g.transform()->SetRotation(math::Euler(0, 10, 0));
        g.mover->events[0].Invoke();
        if (c.seconds == 0) {
            // Paused and resumed within the same notification, already turned.
            EXPECT_FALSE(g.mover->IsPaused());
            EXPECT_NEAR(math::DeltaAngle(10, Yaw(g.transform())), c.end, 1e-3f);
            continue;
        }
        EXPECT_TRUE(g.mover->IsPaused());
        // The first step ran inside the notification: one frame's worth of turn is done.
        StepFor(rt, c.seconds / 2 - kDt);
        // The allowance is 5% of the full angle, 4.5 degrees for a 90 degree turn, since the
        // sample may fall a frame off the exact middle.
        EXPECT_NEAR(math::DeltaAngle(10, Yaw(g.transform())), c.midway, std::fabs(c.angle) * 0.05f);
        EXPECT_TRUE(g.mover->IsPaused());
        // Together with the first half this steps one frame more than the turn's length, leaving
        // room for the frame on which the mover is released.
        StepFor(rt, c.seconds / 2 + 2 * kDt);
        EXPECT_FALSE(g.mover->IsPaused());
        EXPECT_NEAR(math::DeltaAngle(10, Yaw(g.transform())), c.end, 1e-3f);
    }
}

TEST(SplineMoveController, NodeEventsRunOnlyWhileTheControllerIsEnabled) {
    Runtime rt;
    Guard g = MakeGuard({{0, 0, 0}, {5, 0, 0}}, {At(0, Node(Wait(1)))});
    rt.Step(kDt);
    g.controller->SetEnabled(false);
    g.mover->events[0].Invoke();
    EXPECT_FALSE(g.mover->IsPaused());

    g.controller->SetEnabled(true);
    g.mover->events[0].Invoke();
    EXPECT_TRUE(g.mover->IsPaused());
    // Leaving the patrol cancels the wait in progress: nothing pauses the mover again.
    g.controller->SetEnabled(false);
    g.mover->Resume();
    // The 0.2 s lie well inside the 1 s wait, so a wait that had survived the disabling would
    // still be running at the check.
    StepFor(rt, 0.2f);
    EXPECT_FALSE(g.mover->IsPaused());
}

TEST(SplineMoveController, EveryGuardCountsOnItsOwnCopyOfTheSettings) {
    Runtime rt;
    auto shared = Node(IterationBreaker(2), Wait(0.1f));
    Guard a = MakeGuard({{0, 0, 0}, {5, 0, 0}}, {At(0, shared)});
    Guard b = MakeGuard({{0, 0, 0}, {5, 0, 0}}, {At(0, shared)});
    rt.Step(kDt);
    a.mover->events[0].Invoke();  // a: pass 1
    StepFor(rt, 0.2f);
    a.mover->events[0].Invoke();  // a: pass 2, waits
    b.mover->events[0].Invoke();  // b: pass 1, does not
    EXPECT_TRUE(a.mover->IsPaused());
    EXPECT_FALSE(b.mover->IsPaused());
    // Node put the breaker first, so the cast matches the element's type. This check is what tells
    // private copies from a common counter: with everyStep 2 a shared third pass would not wait
    // either, but the asset's own count would no longer be 0.
    auto* asset = static_cast<Settings::SplineEventInterationBreaker*>(shared->events[0].get());
    EXPECT_EQ(asset->step, 0);
}

TEST(SplineMoveController, EndNodesOfAPingPongPathFaceAlongTheArrivingSegment) {
    struct Case {
        int node;
        // Node 0 is reached again from node 1, travelling along -z, which is yaw 180. Node 2 is
        // reached from node 1 along +x, which is yaw 90. A node between the ends leaves the
        // guard's facing alone, as the last check shows.
        float yaw;
    } cases[] = {{0, 180}, {2, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        Runtime rt;
        Guard g = MakeGuard({{0, 0, 0}, {0, 0, 5}, {5, 0, 5}}, {At(c.node, Node(Wait(1)))},
                            splineMove::LoopType::pingPong);
        EXPECT_NEAR(AngleBetweenYaws(Yaw(g.transform()), c.yaw), 0, 1e-3f);
    }
    Runtime rt;
    Guard middle = MakeGuard({{0, 0, 0}, {0, 0, 5}, {5, 0, 5}}, {At(1, Node(Wait(1)))},
                             splineMove::LoopType::pingPong);
    EXPECT_NEAR(Yaw(middle.transform()), 0, 1e-3f);
}

TEST(SplineMoveController, ConfigurationErrorsAttachNothing) {
    Runtime rt;
    {
        LogCapture log;
        // Two waypoints give the mover two events, so 0 and 1 are the valid indices and 2 is the
        // first one past the end.
        Guard g = MakeGuard({{0, 0, 0}, {5, 0, 0}}, {At(2, Node(Wait(1)))});
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find("nodeIndex 2"), std::string::npos) << log.Errors()[0];
        EXPECT_TRUE(log.Contains("Try to add listener sm.events count = 2 nodeIndex= 2"));
        rt.Step(kDt);
        for (auto& e : g.mover->events) e.Invoke();
        EXPECT_FALSE(g.mover->IsPaused());
    }
    {
        LogCapture log;
        // An end node takes its facing from the segment that leads to it, and a path of one point
        // has no such segment.
        MakeGuard({{3, 0, 3}}, {At(0, Node(Wait(1)))}, splineMove::LoopType::pingPong);
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find("no neighbour"), std::string::npos) << log.Errors()[0];
    }
}

TEST(SplineMoveController, WithoutAPathTheGuardTurnsBackAndLoopsItsNodeEventsOnTheSpot) {
    Runtime rt;
    // Both nodes carry index 7, which no waypoint has. Without a path the index is not looked up:
    // each node gets an event of its own, in list order.
    Guard g = MakeGuard({}, {At(7, Node(Wait(2))), At(7, Node(Rotate(180, 1)))});
    EXPECT_TRUE(g.controller->IsInited());
    EXPECT_EQ(g.mover->events.size(), 2u);
    rt.Step(kDt);
    g.transform()->SetRotation(math::Euler(0, 90, 0));  // knocked off its start facing
    {
        LogCapture log;  // the mover itself reports the missing path
        g.mover->StartMove();
    }
    // Turning back runs at the character's turning speed before the first node.
    rt.Step(kDt);
    EXPECT_FALSE(g.mover->IsPaused());
    // After one step the guard is still on its way, so the turn back is gradual and not a snap.
    EXPECT_GT(AngleBetweenYaws(Yaw(g.transform()), 0), 1);
    int frames = 0;
    while (!g.mover->IsPaused() && frames++ < 600) rt.Step(kDt);
    ASSERT_TRUE(g.mover->IsPaused());
    EXPECT_NEAR(Yaw(g.transform()), 0, 1e-3f);

    // The wait started now: wait 2 s, turn 1 s, wait, turn ... Each node hands over a frame
    // or two late, so the facing is sampled on the waits' plateaus and once mid-turn.
    struct Sample {
        // By the nominal times the guard waits until 2, turns until 3, waits until 5, turns until
        // 6 and so on, so 4, 7 and 10 fall in the middle of waits. At 2.5 it turns at 180 degrees
        // per second, where being 0.05 s late already costs 9 degrees.
        float at, yaw, tolerance;
    } samples[] = {{1, 0, 1e-3f}, {2.5f, 90, 10}, {4, 180, 1e-3f}, {7, 0, 1e-3f}, {10, 180, 1e-3f}};
    float now = 0;
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.at);
        StepFor(rt, s.at - now);
        now = s.at;
        EXPECT_NEAR(AngleBetweenYaws(Yaw(g.transform()), s.yaw), 0, s.tolerance);
    }

    // A new start attempt, mid-wait, starts afresh from the turning back.
    g.transform()->SetRotation(math::Euler(0, -45, 0));
    {
        LogCapture log;
        g.mover->StartMove();
    }
    rt.Step(kDt);
    EXPECT_GT(AngleBetweenYaws(Yaw(g.transform()), 0), 1);
    StepFor(rt, 1.5f);
    EXPECT_TRUE(g.mover->IsPaused());
    // The old sequence was in the wait from 9 to 11 s and would by now be halfway through its next
    // turn. Facing 0 while paused therefore means the first node's wait is running anew.
    EXPECT_NEAR(Yaw(g.transform()), 0, 1e-3f);
}

TEST(SplineMoveController, TheFirstNodeIsNotLostWhenThePatrolSwitchesTheControllerOnAfterTheStart) {
    // The patrol task starts the mover, then enables the controller; a guard already facing
    // its start runs through its nodes inside that start, unheard, and begins again at node 0.
    Runtime rt;
    Guard g = MakeGuard({}, {At(0, Node(Wait(2))), At(1, Node(Rotate(180, 1)))});
    rt.Step(kDt);
    g.controller->SetEnabled(false);
    {
        LogCapture log;
        g.mover->StartMove();
    }
    g.controller->SetEnabled(true);
    StepFor(rt, 1);
    EXPECT_TRUE(g.mover->IsPaused());  // waiting at node 0, not turning at node 1
    // Had the sequence gone on at node 1, its 1 s turn would have brought the guard to about 180
    // by now.
    EXPECT_NEAR(Yaw(g.transform()), 0, 1e-3f);
    StepFor(rt, 1.6f);
    EXPECT_GT(AngleBetweenYaws(Yaw(g.transform()), 0), 10);  // node 1 follows
}

TEST(SplineMoveController, WithoutAPathOrNodesNothingIsAttached) {
    Runtime rt;
    Guard g = MakeGuard({}, {});
    EXPECT_FALSE(g.controller->IsInited());
    EXPECT_TRUE(g.mover->events.empty());
    rt.Step(kDt);
    g.transform()->SetRotation(math::Euler(0, 90, 0));
    {
        LogCapture log;
        g.mover->StartMove();
    }
    StepFor(rt, 1);
    // With no nodes to play there is no turning back either, so the guard keeps the facing it was
    // given.
    EXPECT_NEAR(Yaw(g.transform()), 90, 1e-3f);
}

TEST(SplineNodeSettings, LoadsInlineEventsOfEveryKind) {
    Runtime rt({.assetsDir = kSplineMoveControllerAssets});
    auto settings = Resources::Load<Settings>("Patrol/LookAround");
    ASSERT_TRUE(settings);
    ASSERT_EQ(settings->events.size(), 3u);
    auto* breaker =
        dynamic_cast<Settings::SplineEventInterationBreaker*>(settings->events[0].get());
    auto* wait = dynamic_cast<Settings::SplineEventWait*>(settings->events[1].get());
    auto* rotate = dynamic_cast<Settings::SplineEventRotate*>(settings->events[2].get());
    ASSERT_TRUE(breaker && wait && rotate);
    EXPECT_EQ(breaker->everyStep, 3);
    EXPECT_FLOAT_EQ(wait->waitTime, 0.5f);
    EXPECT_FLOAT_EQ(rotate->angle, -90);
    // A plain linear curve would give 0.25 and 0.75 here, so these values show that the keys came
    // from the asset.
    EXPECT_FLOAT_EQ(rotate->curve.Evaluate(0.25f), 0.5f);
    EXPECT_FLOAT_EQ(rotate->curve.Evaluate(0.75f), 1);
}

TEST(SplineNodeSettings, AnUnknownEventKindNamesTheFileAndTheField) {
    Runtime rt({.assetsDir = kSplineMoveControllerAssets});
    LogCapture log;
    // One bad entry fails the whole load; the settings do not come back with that event left out.
    EXPECT_FALSE(Resources::Load<Settings>("Patrol/UnknownEvent"));
    ASSERT_EQ(log.Errors().size(), 1u);
    const std::string line = log.Errors()[0];
    EXPECT_NE(line.find("UnknownEvent.json"), std::string::npos) << line;
    EXPECT_NE(line.find("events[1].event"), std::string::npos) << line;
    EXPECT_NE(line.find("SplineEventJump"), std::string::npos) << line;
}
