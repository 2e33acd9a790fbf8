// Costs of the engine core: a frame of many behaviours, instantiating a template, resuming
// routines; the world pose of an object six levels deep (a guard's eye in its rig) read four
// times a frame, against the products up its parent chain that a read without a cache makes.

#include <benchmark/benchmark.h>

#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"

using namespace engine;

namespace {

class Spinner : public Behaviour {
public:
    // Read by Update and copied by name through Reflect. At 10, a step of 1/60 s turns the object
    // by about 0.167.
    float speed = 10;
    // The base class is visited first so that its own fields are reported along with speed.
    void Reflect(FieldVisitor& v) override {
        Behaviour::Reflect(v);
        v("speed", speed);
    }
    void Update() override { GetTransform()->Rotate({0, speed * Time::DeltaTime(), 0}); }
};
TIPTOE_COMPONENT(Spinner);

class Waiter : public Behaviour {
public:
    // Never returns: each resume runs straight into the next wait, so the number of waiting
    // routines stays constant however long the benchmark runs.
    Routine Loop() {
        for (;;) co_await NextFrame();
    }
};
TIPTOE_COMPONENT(Waiter);

void FrameOf1000Behaviours(benchmark::State& state) {
    Runtime rt;
    for (int i = 0; i < 1000; ++i) SceneObject::Create("s")->AddComponent<Spinner>();
    // One untimed step, so that first-frame work on the new objects stays out of the loop.
    rt.Step(1.f / 60);
    for (auto _ : state) rt.Step(1.f / 60);
}
BENCHMARK(FrameOf1000Behaviours);

// Members are initialised in declaration order, so the runtime exists before root is created; keep
// rt first.
struct Chain {
    Runtime rt;
    SceneObject* root = SceneObject::Create("root");
    Transform* eye = nullptr;
    Chain() {
        Transform* t = root->GetTransform();
        for (int i = 0; i < 6; ++i) {
            SceneObject* o = SceneObject::Create("joint");
            o->GetTransform()->SetParent(t, false);
            o->GetTransform()->SetLocalPosition({0, 0.3f, 0.1f});
            o->GetTransform()->SetLocalEulerAngles({5, 10, 0});
            t = o->GetTransform();
        }
        // After six passes t is the deepest joint, so the path from eye to root holds seven
        // transforms.
        eye = t;
    }
};

void DeepChildReads(benchmark::State& state) {
    Chain c;
    float x = 0;
    for (auto _ : state) {
        // Moving the root outdates every world pose below it, so a cached pose can serve only the
        // reads that follow the first in each pass.
        c.root->GetTransform()->SetPosition({x += 0.01f, 0, 0});  // the guard walks
        for (int i = 0; i < 4; ++i) {
            benchmark::DoNotOptimize(c.eye->Position());
            benchmark::DoNotOptimize(c.eye->Rotation());
        }
    }
}
BENCHMARK(DeepChildReads);

void DeepChildParentChain(benchmark::State& state) {
    Chain c;
    float x = 0;
    for (auto _ : state) {
        c.root->GetTransform()->SetPosition({x += 0.01f, 0, 0});
        for (int i = 0; i < 4; ++i) {
            glm::mat4 m(1);
            Quaternion q(1, 0, 0, 0);
            // Each parent multiplies from the left, so after the root m maps the eye's space to
            // the world. That is seven matrix products a read and 28 a pass.
            for (Transform* t = c.eye; t; t = t->Parent()) {
                m = t->LocalMatrix() * m;
                // Normalising at every joint keeps rounding from drifting q away from unit length.
                q = glm::normalize(t->LocalRotation() * q);
            }
            benchmark::DoNotOptimize(m);
            benchmark::DoNotOptimize(q);
        }
    }
}
BENCHMARK(DeepChildParentChain);

void Instantiate50ObjectTemplate(benchmark::State& state) {
    Runtime rt;
    // The template is the root plus 49 children, 50 objects in all, each child carrying a Spinner.
    // Children are moved into the parent, so the child pointer must not be used afterwards.
    auto templ = SceneObject::CreateDetached("root");
    for (int i = 0; i < 49; ++i) {
        auto child = SceneObject::CreateDetached("child");
        child->AddComponent<Spinner>();
        templ->AdoptChild(std::move(child));
    }
    for (auto _ : state) {
        SceneObject* copy = Instantiate(templ.get());
        benchmark::DoNotOptimize(copy);
        // Destroying the copy is left out of the time, yet has to happen every pass or the scene
        // would keep growing.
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
        // Called directly rather than through Step, so the rest of a frame is not measured. The
        // number passed rises by one each pass, starting at 2.
        rt.Routines().ResumeFrameWaits(frame, frame, frame);
    }
}
BENCHMARK(Resume1000Routines);

}  // namespace

BENCHMARK_MAIN();
