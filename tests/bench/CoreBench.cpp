// Costs of the engine core: a frame of many behaviours, instantiating a template, resuming
// routines.

#include <benchmark/benchmark.h>

#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"

using namespace engine;

namespace {

class Spinner : public Behaviour {
public:
    float speed = 10;
    void Reflect(FieldVisitor& v) override {
        Behaviour::Reflect(v);
        v("speed", speed);
    }
    void Update() override { GetTransform()->Rotate({0, speed * Time::DeltaTime(), 0}); }
};
TIPTOE_COMPONENT(Spinner);

class Waiter : public Behaviour {
public:
    Routine Loop() {
        for (;;) co_await NextFrame();
    }
};
TIPTOE_COMPONENT(Waiter);

void FrameOf1000Behaviours(benchmark::State& state) {
    Runtime rt;
    for (int i = 0; i < 1000; ++i) SceneObject::Create("s")->AddComponent<Spinner>();
    rt.Step(1.f / 60);
    for (auto _ : state) rt.Step(1.f / 60);
}
BENCHMARK(FrameOf1000Behaviours);

void Instantiate50ObjectTemplate(benchmark::State& state) {
    Runtime rt;
    auto templ = SceneObject::CreateDetached("root");
    for (int i = 0; i < 49; ++i) {
        auto child = SceneObject::CreateDetached("child");
        child->AddComponent<Spinner>();
        templ->AdoptChild(std::move(child));
    }
    for (auto _ : state) {
        SceneObject* copy = Instantiate(templ.get());
        benchmark::DoNotOptimize(copy);
        state.PauseTiming();
        rt.GetScene().DestroyImmediate(copy);
        state.ResumeTiming();
    }
}
BENCHMARK(Instantiate50ObjectTemplate);

void Resume1000Routines(benchmark::State& state) {
    Runtime rt;
    auto* w = SceneObject::Create("w")->AddComponent<Waiter>();
    for (int i = 0; i < 1000; ++i) w->StartRoutine(w->Loop());
    int frame = 1;
    for (auto _ : state) {
        ++frame;
        rt.Routines().ResumeFrameWaits(frame, frame, frame);
    }
}
BENCHMARK(Resume1000Routines);

}  // namespace

BENCHMARK_MAIN();
