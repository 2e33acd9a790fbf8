// The event bus against a boost::signals2 signal of the same three slots, in one run.

#include <benchmark/benchmark.h>

#include <boost/signals2/signal.hpp>

#include "engine/core/Runtime.h"
#include "game/core/EventManager.h"

using namespace engine;

namespace {

class Counter : public Behaviour {
public:
    int hits = 0;
    void Hit() { ++hits; }
};

void BusDispatchTo3Listeners(benchmark::State& state) {
    Runtime rt;
    auto* bus = SceneObject::Create("bus")->AddComponent<game::EventManager>();
    Counter* c[3];
    for (auto*& x : c) {
        x = SceneObject::Create("c")->AddComponent<Counter>();
        bus->AddListener("OnWin", {x, &Counter::Hit});
    }
    const std::string name = "OnWin";
    for (auto _ : state) bus->InvokeEvent(name);
    benchmark::DoNotOptimize(c[0]->hits);
}
BENCHMARK(BusDispatchTo3Listeners);

void Signals2DispatchTo3Slots(benchmark::State& state) {
    Counter c[3];
    boost::signals2::signal<void()> signal;
    for (auto& x : c) signal.connect([&x] { x.Hit(); });
    for (auto _ : state) signal();
    benchmark::DoNotOptimize(c[0].hits);
}
BENCHMARK(Signals2DispatchTo3Slots);

}  // namespace

BENCHMARK_MAIN();
