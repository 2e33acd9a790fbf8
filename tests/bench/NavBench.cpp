// Navigation costs: one crowd step of 20 walking agents, and baking a 30 × 30 m level.

#include <benchmark/benchmark.h>

#include <glm/mat4x4.hpp>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavMeshBaker.h"
#include "engine/nav/NavMeshWorld.h"

using namespace engine;

namespace {
// A 30 × 30 m floor with a ring of walls and a grid of crates, like a level's furniture.
NavGeometry Level30() {
    NavGeometry g;
    // Boxes are given by centre and size: 0.2 thick around y -0.1 puts the floor's top at y 0,
    // where the agents are placed.
    g.AddBox(glm::mat4(1), {0, -0.1f, 0}, {30, 0.2f, 30}, NavGeometry::Area::Walkable);
    g.AddBox(glm::mat4(1), {0, 1, 15}, {30, 2, 0.4f}, NavGeometry::Area::Obstacle);
    g.AddBox(glm::mat4(1), {0, 1, -15}, {30, 2, 0.4f}, NavGeometry::Area::Obstacle);
    g.AddBox(glm::mat4(1), {15, 1, 0}, {0.4f, 2, 30}, NavGeometry::Area::Obstacle);
    g.AddBox(glm::mat4(1), {-15, 1, 0}, {0.4f, 2, 30}, NavGeometry::Area::Obstacle);
    // Crate centres run from -10 to 10 in steps of 5 on both axes, 25 crates with gaps of 3.8 m
    // between neighbours.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            g.AddBox(glm::mat4(1), {-10 + i * 5.0f, 0.5f, -10 + j * 5.0f}, {1.2f, 1, 1.2f},
                     NavGeometry::Area::Obstacle);
    // This wall spans x -6 to 6 along the crate row at z 5 and closes the gaps there, so paths
    // through the middle must go round its ends.
    g.AddBox(glm::mat4(1), {0, 1, 5}, {12, 2, 0.4f}, NavGeometry::Area::Obstacle);
    return g;
}
}  // namespace

static void BM_BakeLevel30(benchmark::State& state) {
    const NavGeometry g = Level30();
    size_t bytes = 0;
    for (auto _ : state) {
        std::string error;
        auto data = NavMeshBaker::Bake(g, {}, error);
        // SkipWithError does not leave the loop body, so the lines below still run and must cope
        // with null data.
        if (!data) state.SkipWithError(error.c_str());
        // Serialising happens inside the timed loop, so its cost is part of the bake figure.
        bytes = data ? data->Serialize().size() : 0;
        benchmark::DoNotOptimize(data);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BakeLevel30)->Unit(benchmark::kMillisecond);

static void BM_CrowdStep20(benchmark::State& state) {
    Log::SetConsole(false);
    Runtime rt;
    NavMeshWorld& world = rt.Get<NavMeshWorld>();
    std::string error;
    auto data = NavMeshBaker::Bake(Level30(), {}, error);
    // The null check comes first, since Load dereferences data.
    if (!data || !world.Load(*data, "Bench")) {
        state.SkipWithError("no navmesh");
        return;
    }
    std::vector<NavAgent*> agents;
    for (int i = 0; i < 20; ++i) {
        SceneObject* o = SceneObject::Create("Guard");
        // Five columns and four rows: agent 12 has column 2 and row 2, so it starts at x 0, z
        // -7.5.
        o->GetTransform()->SetPosition({-12 + (i % 5) * 6.0f, 0, -12.5f + (i / 5) * 2.5f});
        agents.push_back(o->AddComponent<NavAgent>());
    }
    int frame = 0;
    for (auto _ : state) {
        // Every agent crosses the level, turning back whenever it arrives.
        if (frame++ % 120 == 0)
            for (size_t i = 0; i < agents.size(); ++i) {
                // Goals are renewed by step count, on the first pass and then every 120 steps (2 s
                // of crowd time). Each is the current position mirrored through the centre: (-12,
                // -12.5) is sent to (12, 12.5).
                const Vector3 p = agents[i]->GetTransform()->Position();
                agents[i]->SetDestination({-p.x, 0, -p.z});
            }
        // Steps the navigation world alone, so no other system's frame work is counted.
        world.Animate(1 / 60.f);
    }
}
BENCHMARK(BM_CrowdStep20)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
