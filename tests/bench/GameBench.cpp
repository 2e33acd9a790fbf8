// The event bus against a boost::signals2 signal of the same three slots, in one run; loading
// a level (instantiate, initialise, navmesh) and one frame of level 3 with the player walking.

#include <benchmark/benchmark.h>

#include <boost/signals2/signal.hpp>

#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "game/core/EventManager.h"
#include "game/core/GameController.h"
#include "game/core/LevelController.h"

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

// The main scene with level `n` loaded, stepped until the load has finished.
struct Game {
    Runtime rt{{.assetsDir = std::string(TIPTOE_SOURCE_DIR) + "/assets"}};
    game::GameController* gc = nullptr;
    explicit Game(int n) {
        Log::SetConsole(false);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        rt.GetPrefs().SetInt("LevelIndex", n);
        rt.LoadSceneNow("Scenes/Main");
        gc = game::GameController::Instance();
        for (int i = 0; i < 5 && !gc->IsLevelLoaded; ++i) rt.Step(1.f / 60);
    }
};

void LoadLevel3(benchmark::State& state) {
    Game g(3);
    for (auto _ : state) {
        g.gc->LoadLevel();  // destroys level 3 and loads it again at the end of the frame
        g.rt.Step(1.f / 60);
        if (!g.gc->IsLevelLoaded) state.SkipWithError("the level did not load");
    }
}
BENCHMARK(LoadLevel3)->Unit(benchmark::kMillisecond);

void FrameOfLevel3Walking(benchmark::State& state) {
    Game g(3);
    auto& input = g.rt.Get<InputSystem>();
    int frame = 0;
    for (auto _ : state) {
        // Walk up and down the room.
        input.InjectAxis("Vertical", (frame++ / 120) % 2 ? -1.f : 1.f);
        g.rt.Step(1.f / 60);
    }
}
BENCHMARK(FrameOfLevel3Walking)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
