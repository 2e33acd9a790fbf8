// Frames per second of a level-sized lit scene at the phone's 540 x 960, drawn by the real
// renderer into a hidden window's offscreen target. Run under a virtual display with Mesa's
// software renderer on two threads for figures comparable to the target machine:
//   LP_NUM_THREADS=2 xvfb-run -a -s "-screen 0 1280x1024x24" bench_render
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/Renderer.h"

using namespace engine;

namespace {

// 200 objects: a floor, walls, crates, barrels and guard-like capsules in a 20 x 20 level,
// sharing a handful of materials as authored levels do.
void BuildLevel(int objects) {
    auto mat = [](Color c) {
        auto m = Material::Create("Lit");
        m->SetColor("_Color", c);
        return m;
    };
    std::shared_ptr<Material> palette[] = {
        mat({0.85f, 0.4f, 0.35f, 1}), mat({0.4f, 0.6f, 0.85f, 1}), mat({0.5f, 0.75f, 0.45f, 1}),
        mat({0.9f, 0.8f, 0.5f, 1})};
    std::shared_ptr<Mesh> meshes[] = {primitives::Box(), primitives::Sphere(),
                                      primitives::Capsule(), primitives::Cylinder()};
    auto add = [](std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> m, Vector3 p, Vector3 s) {
        SceneObject* o = SceneObject::Create("Object");
        o->GetTransform()->SetPosition(p);
        o->GetTransform()->SetLocalScale(s);
        o->AddComponent<MeshFilter>()->mesh = std::move(mesh);
        o->AddComponent<MeshRenderer>()->sharedMaterials = {std::move(m)};
    };
    if (objects > 0) add(primitives::Plane(), mat({0.93f, 0.8f, 0.62f, 1}), {0, 0, 0}, {2, 1, 2});
    for (int i = 1; i < objects; ++i) {
        // Ten across and twenty deep: all of them in the portrait view.
        const float x = float(i % 10) * 1.1f - 5, z = float(i / 10) * 1.1f - 6;
        add(meshes[i % 4], palette[(i / 3) % 4], {x, 0.5f, z}, {0.8f, 0.8f, 0.8f});
    }
    SceneObject* cam = SceneObject::Create("Camera");
    cam->GetTransform()->SetPosition({0, 17, -13});
    cam->GetTransform()->SetEulerAngles({50, 0, 0});
    cam->AddComponent<Camera>();
    SceneObject* sun = SceneObject::Create("Sun");
    sun->GetTransform()->SetEulerAngles({50, 30, 0});
    sun->AddComponent<Light>();
}

void LitScene(benchmark::State& state) {
    Runtime rt;
    Renderer& renderer = rt.Get<Renderer>();
    if (!renderer.OpenWindow({540, 960, true, "Tiptoe bench"})) {
        state.SkipWithError("no display");
        return;
    }
    state.SetLabel(renderer.GetWindow()->Describe());
    BuildLevel(static_cast<int>(state.range(0)));
    for (Light* l : FindObjectsOfType<Light>())
        l->shadows = state.range(1) ? Light::LightShadows::Soft : Light::LightShadows::None;
    if (const char* shot = std::getenv("TIPTOE_BENCH_SCREENSHOT"))
        renderer.RequestScreenshot(shot, 1);
    rt.Step(1 / 60.f);  // uploads
    for (auto _ : state) rt.Step(1 / 60.f);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draws"] = renderer.LastFrame().drawCalls;
    state.counters["triangles"] = renderer.LastFrame().triangles;
}
BENCHMARK(LitScene)
    ->ArgNames({"objects", "shadows"})
    ->Args({200, 0})
    ->Args({200, 1})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Calibration: 100 small boxes, each with its own material (100 draws, no floor), the case the
// team measured at about 260 fps on an idle machine. Compare LitScene against this figure when
// the machine is busy.
void SmallDraws(benchmark::State& state) {
    Runtime rt;
    Renderer& renderer = rt.Get<Renderer>();
    if (!renderer.OpenWindow({540, 960, true, "Tiptoe bench"})) {
        state.SkipWithError("no display");
        return;
    }
    for (int i = 0; i < 100; ++i) {
        SceneObject* o = SceneObject::Create("Box");
        o->GetTransform()->SetPosition({float(i % 10) - 4.5f, float(i / 10) - 4.5f, 12});
        o->GetTransform()->SetLocalScale({0.3f, 0.3f, 0.3f});
        o->AddComponent<MeshFilter>()->mesh = primitives::Box();
        auto m = Material::Create("Lit");
        m->SetColor("_Color", {0.5f + 0.005f * i, 0.5f, 0.5f, 1});
        o->AddComponent<MeshRenderer>()->sharedMaterials = {m};
    }
    SceneObject::Create("Camera")->AddComponent<Camera>();
    rt.Step(1 / 60.f);
    for (auto _ : state) rt.Step(1 / 60.f);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draws"] = renderer.LastFrame().drawCalls;
}
BENCHMARK(SmallDraws)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
