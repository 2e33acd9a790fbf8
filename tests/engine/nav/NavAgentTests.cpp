/*
 * Steps a whole Runtime frame by frame over small baked floors and checks how agents walk, stop,
 * avoid each other and go round cuts, and how navigation data is loaded, refused and replaced. A
 * test creates its own Runtime, loads a mesh into that runtime's NavMeshWorld, sets destinations
 * on agents and lets StepUntil run the frames. Results are read back from the transform, the
 * agent's state and point queries on the world. Distances to a goal are taken in the floor plane,
 * and time limits count simulated seconds, not real ones.
 */
#include <gtest/gtest.h>

#include <functional>

#include "NavTestLevels.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/nav/Base64.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavMeshCut.h"
#include "engine/nav/NavMeshWorld.h"
#include "tests/support/Frame.h"

using namespace engine;

namespace {

// The position is set before the NavAgent is added, so the component finds its object already at
// the start point. Callers use the raw pointer without ever deleting it.
NavAgent* MakeAgent(const Vector3& at, const std::string& name = "Guard") {
    SceneObject* o = SceneObject::Create(name);
    o->GetTransform()->SetPosition(at);
    return o->AddComponent<NavAgent>();
}

// Steps until `done` or `seconds` have passed; calls `each` after every frame.
bool StepUntil(Runtime& rt, float seconds, const std::function<bool()>& done,
               const std::function<void()>& each = nullptr) {
    // The time limit becomes a whole number of frames, rounded down, so a limit shorter than one
    // frame steps nothing. Within a frame the order is step, `each`, `done`, which means `each`
    // also sees the frame on which the goal is met.
    for (int i = 0; i < static_cast<int>(seconds / kDt); ++i) {
        rt.Step(kDt);
        if (each) each();
        if (done()) return true;
    }
    // Running out of time gives false. Tests that only want time to pass hand in a `done` that is
    // never true and ignore this result.
    return false;
}

// Height is left out so that a difference in y between an agent and its goal does not count: (3,
// 1, 0) and (0, 0, 4) are 5 apart.
float Planar(const Vector3& a, const Vector3& b) {
    return glm::length(Vector2(a.x - b.x, a.z - b.z));
}
}  // namespace

// The wall covers z -5 to 2 at x = 0, so the straight line between start and goal at z = -3 is
// blocked and the only way leads through the gap at z 2 to 5.
TEST(NavAgent, WalksRoundTheWallAndStopsAtItsDestination) {
    Runtime rt;
    ASSERT_TRUE(rt.Get<NavMeshWorld>().Load(navtest::Bake(navtest::WalledFloor()), "Walled"));
    NavAgent* agent = MakeAgent({-5, 0, -3});
    const Vector3 goal{5, 0, -3};
    agent->SetDestination(goal);
    // No frame has run yet: setting a distant destination must clear the reached state at once, or
    // the wait below could end on its first frame.
    EXPECT_FALSE(agent->ReachedEndOfPath());

    // Starts below the floor's lowest z of -5, so the first frame replaces it.
    float maxZ = -10, maxSpeed = 0;
    bool facedMovement = true;
    const bool arrived = StepUntil(
        rt, 20, [&] { return agent->ReachedEndOfPath(); },
        [&] {
            const Vector3 p = agent->GetTransform()->Position();
            maxZ = std::max(maxZ, p.z);
            // The wall is 0.4 m thick, so 0.2 m either side of x = 0 is solid up to z = 2.
            EXPECT_FALSE(std::abs(p.x) < 0.2f && p.z < 2) << "walked through the wall at " << p.z;
            const Vector3 v = agent->Velocity();
            maxSpeed = std::max(maxSpeed, glm::length(v));
            // Facing is judged only above 1 m/s, because a velocity near zero has no useful
            // direction and normalizing zero gives no valid vector. A dot product of 0.7 allows
            // about 45 degrees between facing and movement.
            if (glm::length(v) > 1)
                facedMovement &=
                    glm::dot(agent->GetTransform()->Forward(), glm::normalize(v)) > 0.7f;
        });
    ASSERT_TRUE(arrived);
    EXPECT_GT(maxZ, 2.0f);  // went through the gap
    EXPECT_LE(maxSpeed, agent->maxSpeed + 0.01f);
    EXPECT_TRUE(facedMovement);
    const Vector3 stop = agent->GetTransform()->Position();
    EXPECT_LE(Planar(stop, goal), agent->endReachedDistance + 0.01f);
    // Compared exactly: an arrived agent reports zero velocity, not a small remainder.
    EXPECT_EQ(agent->Velocity(), Vector3(0));
    EXPECT_FLOAT_EQ(agent->RemainingDistance(), 0);
    // And stays stopped.
    for (int i = 0; i < 30; ++i) rt.Step(kDt);
    EXPECT_LT(Planar(agent->GetTransform()->Position(), stop), 0.02f);
}

TEST(NavAgent, OwnPositionStopsAtOnceAndSpeedChangesReachTheCrowd) {
    Runtime rt;
    ASSERT_TRUE(rt.Get<NavMeshWorld>().Load(navtest::Bake(navtest::OpenFloor()), "Open"));
    NavAgent* agent = MakeAgent({-8, 0, 0});
    agent->maxSpeed = 1;
    agent->SetDestination({8, 0, 0});
    // The condition is never true, so this simply runs 1.5 s.
    StepUntil(rt, 1.5f, [] { return false; });
    EXPECT_NEAR(glm::length(agent->Velocity()), 1, 0.05f);
    // The goal is 16 m away and about 1.5 m can be covered at 1 m/s, which leaves roughly 14.5 m.
    EXPECT_GT(agent->RemainingDistance(), 10);

    // A chase: faster, with the acceleration raised so the new speed comes quickly.
    agent->maxSpeed = 4;
    // Going from 1 to 4 m/s at 40 m/s² takes 3 / 40 = 0.075 s, well inside the half second stepped
    // next.
    agent->acceleration = 40;
    StepUntil(rt, 0.5f, [] { return false; });
    EXPECT_NEAR(glm::length(agent->Velocity()), 4, 0.1f);

    // The agent's own position as destination serves as a stop command. The next two checks run
    // before any frame, so both the reached state and the velocity must change within the call.
    agent->SetDestination(agent->GetTransform()->Position());
    EXPECT_TRUE(agent->ReachedEndOfPath());
    EXPECT_EQ(agent->Velocity(), Vector3(0));
    const Vector3 stop = agent->GetTransform()->Position();
    StepUntil(rt, 0.5f, [] { return false; });
    EXPECT_LT(Planar(agent->GetTransform()->Position(), stop), 0.01f);

    // isStopped holds it; clearing it resumes towards the kept destination.
    agent->SetDestination({8, 0, 0});
    // Set after the new destination, so the agent has somewhere to go and only the flag keeps it
    // at `stop`.
    agent->isStopped = true;
    StepUntil(rt, 0.5f, [] { return false; });
    EXPECT_LT(Planar(agent->GetTransform()->Position(), stop), 0.01f);
    agent->isStopped = false;
    // About 12.5 m or more remain, since at most 1.5 m and then 2 m were walked before. At 4 m/s
    // that takes a little over 3 s of the 5 allowed.
    EXPECT_TRUE(StepUntil(rt, 5, [&] { return agent->ReachedEndOfPath(); }));
    EXPECT_LE(Planar(agent->GetTransform()->Position(), {8, 0, 0}),
              agent->endReachedDistance + 0.01f);
}

TEST(NavAgent, TeleportedByCodeWalksOnFromTheNewPlace) {
    Runtime rt;
    ASSERT_TRUE(rt.Get<NavMeshWorld>().Load(navtest::Bake(navtest::OpenFloor()), "Open"));
    NavAgent* agent = MakeAgent({-8, 0, -3});
    agent->SetDestination({8, 0, -3});
    StepUntil(rt, 0.5f, [] { return false; });
    // Only the transform is written; the agent is not told. It has to notice the jump itself on
    // the next frame and keep its destination.
    agent->GetTransform()->SetPosition({4, 0, 3});
    rt.Step(kDt);
    // The 0.2 m leaves room for one frame of walking. An agent pulled back to its old path would
    // be some metres away, near x = -8.
    EXPECT_LT(Planar(agent->GetTransform()->Position(), {4, 0, 3}), 0.2f);
    ASSERT_TRUE(StepUntil(rt, 6, [&] { return agent->ReachedEndOfPath(); }));
    EXPECT_LE(Planar(agent->GetTransform()->Position(), {8, 0, -3}),
              agent->endReachedDistance + 0.01f);
}

// Both agents walk along z = 0 towards each other's start, so without avoidance they would meet
// head on.
TEST(NavAgent, AvoidsAnotherAgentOnTheSameLine) {
    Runtime rt;
    ASSERT_TRUE(rt.Get<NavMeshWorld>().Load(navtest::Bake(navtest::OpenFloor()), "Open"));
    NavAgent* a = MakeAgent({-6, 0, 0}, "A");
    NavAgent* b = MakeAgent({6, 0, 0}, "B");
    a->SetDestination({6, 0, 0});
    b->SetDestination({-6, 0, 0});
    float closest = 100;
    StepUntil(
        rt, 12, [&] { return a->ReachedEndOfPath() && b->ReachedEndOfPath(); },
        [&] {
            // Sampled after every frame, so the smallest distance of the whole walk counts, not
            // the one at the end.
            closest = std::min(
                closest, Planar(a->GetTransform()->Position(), b->GetTransform()->Position()));
        });
    EXPECT_TRUE(a->ReachedEndOfPath() && b->ReachedEndOfPath());
    // The radii added together are the distance at which the two just touch; 0.1 m of overlap is
    // tolerated.
    EXPECT_GT(closest, a->radius + b->radius - 0.1f);
}

TEST(NavMeshCut, SwitchedOnInThePathMakesTheAgentGoRoundAndOffLetsItThrough) {
    Runtime rt;
    NavMeshWorld& world = rt.Get<NavMeshWorld>();
    ASSERT_TRUE(world.Load(navtest::Bake(navtest::OpenFloor()), "Open"));

    SceneObject* crate = SceneObject::Create("Crate");
    crate->GetTransform()->SetPosition({0, 0.5f, 0});
    NavMeshCut* cut = crate->AddComponent<NavMeshCut>();
    cut->size = {1, 1, 4};
    // Switched off before the first frame, so the agent plans its path over an uncut floor.
    crate->SetActive(false);

    // The cut goes on while the agent is already walking straight at it.
    NavAgent* agent = MakeAgent({-6, 0, 0});
    agent->SetDestination({6, 0, 0});
    StepUntil(rt, 0.5f, [] { return false; });
    crate->SetActive(true);
    // The hole is the box grown by the baked agent radius: the agent's centre stays outside.
    const float holeX = 0.5f + 0.35f - 0.05f, holeZ = 2 + 0.35f - 0.05f;
    auto insideHole = [&](const Vector3& p) {
        return std::abs(p.x) < holeX && std::abs(p.z) < holeZ;
    };
    bool entered = false;
    ASSERT_TRUE(StepUntil(
        rt, 15, [&] { return agent->ReachedEndOfPath(); },
        [&] { entered |= insideHole(agent->GetTransform()->Position()); }));
    // Stepping alone must have finished the tile rebuild; this test never calls FinishTileUpdates.
    EXPECT_TRUE(world.IsUpToDate());
    EXPECT_TRUE(world.HasObstacle(cut));
    EXPECT_FALSE(entered);

    // Carried away: the cut is switched off and the way is open again.
    cut->SetEnabled(false);
    // Checked without a frame in between: disabling the component gives up the obstacle
    // immediately.
    EXPECT_FALSE(world.HasObstacle(cut));
    agent->SetDestination({-6, 0, 0});
    float nearestZ = 10;
    ASSERT_TRUE(StepUntil(
        rt, 15, [&] { return agent->ReachedEndOfPath(); },
        [&] {
            const Vector3 p = agent->GetTransform()->Position();
            // Only positions close to the crate's x are taken. If the agent never passed there,
            // the value stays 10 and the check below fails.
            if (std::abs(p.x) < 0.3f) nearestZ = std::min(nearestZ, std::abs(p.z));
        }));
    EXPECT_LT(nearestZ, 0.3f);  // straight through where the crate was
}

TEST(NavMeshCut, FollowsAMovedObjectAndNeverCutsOutsideTheMesh) {
    Runtime rt;
    NavMeshWorld& world = rt.Get<NavMeshWorld>();
    ASSERT_TRUE(world.Load(navtest::Bake(navtest::OpenFloor()), "Open"));
    SceneObject* crate = SceneObject::Create("Crate");
    crate->GetTransform()->SetPosition({-4, 0.5f, 0});
    NavMeshCut* cut = crate->AddComponent<NavMeshCut>();
    cut->shape = NavMeshCut::Shape::Cylinder;
    cut->radius = 0.5f;
    rt.Step(kDt);
    // The step lets the world pick up the cut, and this call completes the rebuild so that the
    // queries below see the finished tiles.
    ASSERT_TRUE(world.FinishTileUpdates());
    Vector3 p;
    // Much narrower than the 0.5 m cut, so a query at its centre cannot reach the mesh beyond its
    // edge.
    const Vector3 ext{0.05f, 1, 0.05f};
    EXPECT_FALSE(world.SamplePosition({-4, 0, 0}, ext, p));
    EXPECT_TRUE(world.SamplePosition({4, 0, 0}, ext, p));

    crate->GetTransform()->SetPosition({4, 0.5f, 0});
    rt.Step(kDt);
    ASSERT_TRUE(world.FinishTileUpdates());
    // Both halves matter: the old hole must close as well as the new one open.
    EXPECT_TRUE(world.SamplePosition({-4, 0, 0}, ext, p));
    EXPECT_FALSE(world.SamplePosition({4, 0, 0}, ext, p));

    // Far outside every tile: no obstacle is taken (it would never be freed).
    crate->GetTransform()->SetPosition({100, 0.5f, 100});
    rt.Step(kDt);
    EXPECT_FALSE(world.HasObstacle(cut));
    ASSERT_TRUE(world.FinishTileUpdates());
    EXPECT_TRUE(world.SamplePosition({4, 0, 0}, ext, p));
}

TEST(NavMeshCut, ManyCutsAtOnceAreAllCutDespiteTheRequestQueue) {
    Runtime rt;
    NavMeshWorld& world = rt.Get<NavMeshWorld>();
    ASSERT_TRUE(world.Load(navtest::Bake(navtest::OpenFloor()), "Open"));
    std::vector<Vector3> spots;
    for (int i = 0; i < 90; ++i) {  // more than the tile cache's 64 queued requests
        // Fills 6 rows of 15, relying on integer division for the row. The last one, i = 89, has
        // column 14 and row 5 and lands at x = 8.5, z = 3.5, still on the floor.
        const Vector3 at{-9 + (i % 15) * 1.25f, 0.2f, -4 + (i / 15) * 1.5f};
        SceneObject* o = SceneObject::Create("Pebble");
        o->GetTransform()->SetPosition(at);
        NavMeshCut* c = o->AddComponent<NavMeshCut>();
        c->shape = NavMeshCut::Shape::Cylinder;
        c->radius = 0.05f;
        c->height = 0.3f;
        spots.push_back(at);
    }
    // Requests that do not fit in the queue have to wait for later frames, so the world is up to
    // date only once the last of them is done.
    ASSERT_TRUE(StepUntil(rt, 5, [&] { return world.IsUpToDate(); }));
    Vector3 p;
    int cutSpots = 0;
    for (const Vector3& s : spots)
        cutSpots += !world.SamplePosition({s.x, 0, s.z}, {0.02f, 1, 0.02f}, p);
    EXPECT_EQ(cutSpots, 90);
}

TEST(NavMeshWorld, BadNavigationDataIsOneErrorAndAgentsStandStill) {
    const std::vector<std::uint8_t> ours = navtest::Bake(navtest::OpenFloor()).Serialize();
    std::vector<std::uint8_t> truncated(ours.begin(), ours.begin() + ours.size() / 2);
    std::vector<std::uint8_t> damaged = ours;
    // Flips a single bit and keeps the length, so a size check alone would not notice it.
    damaged[damaged.size() / 2] ^= 0x40;
    const std::string foreign = "This is some other program's graph file, not ours.";
    struct Case {
        std::string text;
        std::string problem;
    };
    const Case cases[] = {
        {"@@ not base64 @@", "Base64"},
        {Base64::Encode({foreign.begin(), foreign.end()}), "magic"},
        {Base64::Encode(truncated), "truncated"},
        {Base64::Encode(damaged), "damaged"},
    };
    for (const Case& c : cases) {
        Runtime rt;
        NavMeshWorld& world = rt.Get<NavMeshWorld>();
        // Created before the load, so the agent meets a world whose navigation never arrives.
        NavAgent* agent = MakeAgent({-5, 0, 0});
        LogCapture log;
        EXPECT_FALSE(world.LoadFromBase64(c.text, "Level7 Variant"));
        // Fatal on a mismatch because the next line reads the first entry.
        ASSERT_EQ(log.Errors().size(), 1u) << c.problem;
        const std::string line = log.Errors()[0];
        EXPECT_NE(line.find("Level7 Variant"), std::string::npos) << line;
        EXPECT_NE(line.find("bytes"), std::string::npos) << line;
        EXPECT_NE(line.find(c.problem), std::string::npos) << line;
        EXPECT_FALSE(world.IsLoaded());
        agent->SetDestination({5, 0, 0});
        for (int i = 0; i < 30; ++i) rt.Step(kDt);
        // Exact equality: without a mesh the agent must not write even a tiny change to its
        // position.
        EXPECT_EQ(agent->GetTransform()->Position(), Vector3(-5, 0, 0));
        EXPECT_EQ(agent->Velocity(), Vector3(0));
        EXPECT_FALSE(agent->IsOnNavMesh());
        EXPECT_EQ(log.Errors().size(), 1u);  // no error per frame
    }
}

TEST(NavMeshWorld, ANewLevelReplacesTheOldNavigationAndAgentsJoinIt) {
    Runtime rt;
    NavMeshWorld& world = rt.Get<NavMeshWorld>();
    NavAgent* agent = MakeAgent({-5, 0, -3});
    LogCapture log;
    EXPECT_TRUE(world.LoadFromBase64("", "Level1 Variant"));  // a level without navigation
    EXPECT_FALSE(world.IsLoaded());
    EXPECT_TRUE(log.Errors().empty());
    agent->SetDestination({5, 0, -3});
    rt.Step(kDt);
    EXPECT_EQ(agent->GetTransform()->Position(), Vector3(-5, 0, -3));

    ASSERT_TRUE(world.LoadFromBase64(
        Base64::Encode(navtest::Bake(navtest::WalledFloor()).Serialize()), "Level2 Variant"));
    const int walledPolys = world.PolygonCount();
    // No frame has run since the load, so loading itself puts existing agents on the mesh. The
    // destination set before any mesh existed is kept and is walked to without being set again.
    EXPECT_TRUE(agent->IsOnNavMesh());
    ASSERT_TRUE(StepUntil(rt, 20, [&] { return agent->ReachedEndOfPath(); }));

    ASSERT_TRUE(world.LoadFromBase64(
        Base64::Encode(navtest::Bake(navtest::OpenFloor()).Serialize()), "Level3 Variant"));
    // A different count shows that the open floor took the place of the walled one.
    EXPECT_NE(world.PolygonCount(), walledPolys);
    EXPECT_EQ(world.LevelName(), "Level3 Variant");
    agent->SetDestination({-5, 0, -3});
    ASSERT_TRUE(StepUntil(rt, 10, [&] { return agent->ReachedEndOfPath(); }));
    world.Unload();
    EXPECT_FALSE(agent->IsOnNavMesh());
    EXPECT_TRUE(log.Errors().empty());
}
