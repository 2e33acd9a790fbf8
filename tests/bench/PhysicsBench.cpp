// Cost of one ray in a 50-box level: our Physics::Raycast against a bare Bullet rayTest over the
// same world and the same rays, apart and in turns.

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

using namespace engine;

namespace {

struct Ray {
    Vector3 origin, direction;
};

// The world and the rays that the benchmarks below share. The member initializer makes the runtime
// before the constructor body creates any object.
struct Level {
    std::unique_ptr<Runtime> rt = std::make_unique<Runtime>();
    std::vector<Ray> rays;
    Level() {
        Log::SetConsole(false);
        // The fixed seed gives the same boxes and rays on every run. All draws come from this one
        // sequence, so adding or moving one changes everything drawn after it.
        Random random(7);
        for (int i = 0; i < 50; ++i) {
            auto* o = SceneObject::Create("Box");
            o->GetTransform()->SetPosition(
                {random.RangeFloat(-10.f, 10.f), 0.5f, random.RangeFloat(-10.f, 10.f)});
            o->GetTransform()->SetEulerAngles({0, random.RangeFloat(0.f, 360.f), 0});
            // Boxes alternate between layers 8 and 9, 25 on each; kMask holds both bits, so no box
            // is filtered out.
            o->SetLayer(i % 2 ? 9 : 8);
            o->AddComponent<BoxCollider>()->size = {random.RangeFloat(0.5f, 2.f), 1,
                                                    random.RangeFloat(0.5f, 2.f)};
        }
        rt->Step(0.02f);
        // A guard's view cone: 91 rays of 5 m fanned over 90 degrees, from many places.
        for (int g = 0; g < 20; ++g) {
            Vector3 eye{random.RangeFloat(-10.f, 10.f), 0.5f, random.RangeFloat(-10.f, 10.f)};
            float yaw = random.RangeFloat(0.f, 360.f);
            // Both ends are included: a yaw of 100 gives angles 55 to 145 in steps of one degree.
            // Twenty eyes make 20 * 91 = 1820 rays.
            for (int i = 0; i <= 90; ++i) rays.push_back({eye, math::DirFromAngle(yaw - 45 + i)});
        }
    }
};

// Built on the first call and kept until the program ends. Callers fetch it before their timed
// loop, so building the level is not measured.
Level& TheLevel() {
    static Level level;
    return level;
}

constexpr float kLength = 5;
constexpr int kMask = (1 << 8) | (1 << 9);

void BM_OurRaycast(benchmark::State& state) {
    Level& level = TheLevel();
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        // The index wraps after the last ray, while i itself keeps counting and later serves as
        // the number of rays cast.
        const Ray& r = level.rays[i++ % level.rays.size()];
        RaycastHit hit;
        hits += Physics::Raycast(r.origin, r.direction, hit, kLength, kMask);
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hitRate"] =
        benchmark::Counter(static_cast<double>(hits) / static_cast<double>(i));
}
BENCHMARK(BM_OurRaycast);

// One ray with Bullet's own closest-hit test; true on a hit.
bool BulletRay(btCollisionWorld& world, const Ray& r) {
    btVector3 from(r.origin.x, r.origin.y, r.origin.z);
    // Bullet takes an end point instead of a direction and a length, so the direction must have
    // length 1 for the ray to span kLength.
    btVector3 to = from + btVector3(r.direction.x, r.direction.y, r.direction.z) * kLength;
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    // A group of -1 has every bit set, so it meets any non-zero mask on the object's side and
    // kMask alone decides what the ray can hit.
    cb.m_collisionFilterGroup = -1;
    cb.m_collisionFilterMask = kMask;
    world.rayTest(from, to, cb);
    benchmark::DoNotOptimize(cb.m_hitPointWorld);
    return cb.hasHit();
}

void BM_BareBulletRayTest(benchmark::State& state) {
    Level& level = TheLevel();
    btCollisionWorld& world = level.rt->Get<PhysicsWorld>().BulletWorld();
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        hits += BulletRay(world, level.rays[i++ % level.rays.size()]);
    }
    state.counters["hitRate"] =
        benchmark::Counter(static_cast<double>(hits) / static_cast<double>(i));
}
BENCHMARK(BM_BareBulletRayTest);

// The two above in turns, the whole fan of rays each time, so that a busy machine slows both
// alike: "ratio" is our ray's time over Bullet's, against a goal of 0.12.
void OurRayAgainstBullet(benchmark::State& state) {
    Level& level = TheLevel();
    btCollisionWorld& world = level.rt->Get<PhysicsWorld>().BulletWorld();
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, bullets{};
    for (auto _ : state) {
        const auto start = Clock::now();
        for (const Ray& r : level.rays) {
            RaycastHit hit;
            benchmark::DoNotOptimize(Physics::Raycast(r.origin, r.direction, hit, kLength, kMask));
        }
        // One clock reading ends our pass and starts Bullet's.
        const auto mid = Clock::now();
        for (const Ray& r : level.rays) benchmark::DoNotOptimize(BulletRay(world, r));
        bullets += Clock::now() - mid;
        ours += mid - start;
    }
    // Each iteration casts the whole set once per side, so both totals are divided by iterations
    // times 1820 to give nanoseconds per ray.
    const double rays = static_cast<double>(state.iterations() * level.rays.size());
    state.counters["oursNs"] = std::chrono::duration<double, std::nano>(ours).count() / rays;
    state.counters["bulletNs"] = std::chrono::duration<double, std::nano>(bullets).count() / rays;
    state.counters["ratio"] = std::chrono::duration<double>(ours).count() /
                              std::chrono::duration<double>(bullets).count();
    // Only reported beside the ratio; missing the goal does not fail the run.
    state.counters["goalRatio"] = 0.12;
}
BENCHMARK(OurRayAgainstBullet)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
