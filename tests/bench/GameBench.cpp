// The event bus against a boost::signals2 signal of the same three slots, in one run; loading
// a level (instantiate, initialise, navmesh) and one frame of level 3 with the player walking;
// frames of levels 5 and 8 with and without the player's view wedge (a trigger), frames with
// 8 and 100 guards with and without their view cones, the per-frame canvas lookup against
// a walk over the whole scene, frames that store coins and analytics events while another
// program holds the settings and the outbox locked, and the frames per second of every level in a
// window against a fixed anchor scene.

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <boost/signals2/signal.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/analytics/AnalyticsSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/Renderer.h"
#include "engine/sensor/FOVCollider.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UISystem.h"
#include "game/core/EventManager.h"
#include "game/guards/FieldOfViewVisualization.h"
#include "game/level/GameController.h"
#include "game/level/LevelController.h"
#include "game/shop/ShopPanel.h"
#include "tests/support/LockHolder.h"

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

// True while game time runs: not paused (the how-to card of a first start holds the game)
// and not slowed to a stop.
bool Playing(Runtime& rt) {
    return !rt.GetPause().IsPaused() && rt.GetTime().timeScale > 0;
}

// Steps a played frame, counting the frames that did not play.
struct PlayedFrames {
    Runtime& rt;
    int stood = 0;
    void Step() {
        rt.Step(1.f / 60);
        stood += !Playing(rt);
    }
    // Fails the benchmark when any timed frame stood still: it would time a paused game.
    void Check(benchmark::State& state) const {
        if (stood > 0)
            state.SkipWithError(
                (std::to_string(stood) + " timed frames stood still (paused)").c_str());
    }
};

// The main scene with level `n` loaded as a returning player sees it (the how-to card already
// shown, so the game plays at once), stepped until the load has finished.
struct Game {
    Runtime rt;
    game::GameController* gc = nullptr;
    explicit Game(int n, const std::string& assets = std::string(TIPTOE_SOURCE_DIR) + "/assets")
        : rt({.assetsDir = assets}) {
        Log::SetConsole(false);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        rt.GetPrefs().SetInt("LevelIndex", n);
        rt.GetPrefs().SetInt("TutorialWasShown", 1);
        rt.LoadSceneNow("Scenes/Main");
        gc = game::GameController::Instance();
        for (int i = 0; i < 5 && !gc->IsLevelLoaded; ++i) rt.Step(1.f / 60);
        rt.Step(1.f / 60);  // the first played frame
    }
};

// From nothing to the first frame of level 1: a runtime, the main scene and the level (and,
// with `window` 1, a 540 x 960 window and that frame drawn), against the 30 ms and 200 ms the
// game allows itself for these. "Time" is the wall clock, "CPU" the time of this thread (a
// window's GL driver also works on threads of its own).
void StartToFirstLevelFrame(benchmark::State& state) {
    Log::SetConsole(false);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const bool window = state.range(0) != 0;
    for (auto _ : state) {
        auto rt = std::make_unique<Runtime>(
            RuntimeOptions{.assetsDir = std::string(TIPTOE_SOURCE_DIR) + "/assets"});
        if (window && !rt->Get<Renderer>().OpenWindow({540, 960, false, "Tiptoe bench"})) {
            state.SkipWithError("no display");
            return;
        }
        rt->LoadSceneNow("Scenes/Main");
        auto* gc = game::GameController::Instance();
        for (int i = 0; i < 5 && !gc->IsLevelLoaded; ++i) rt->Step(1.f / 60);
        rt->Step(1.f / 60);
        state.PauseTiming();  // tearing down is no part of starting
        rt.reset();
        state.ResumeTiming();
    }
    state.counters["targetMs"] = window ? 200 : 30;
}
BENCHMARK(StartToFirstLevelFrame)
    ->ArgName("window")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Reloading level 3 (destroy, instantiate, wire, navmesh), against the 10 ms a load may take.
void LoadLevel3(benchmark::State& state) {
    Game g(3);
    for (auto _ : state) {
        g.gc->LoadLevel();  // destroys level 3 and loads it again at the end of the frame
        g.rt.Step(1.f / 60);
        if (!g.gc->IsLevelLoaded) state.SkipWithError("the level did not load");
    }
    state.counters["targetMs"] = 10;
}
BENCHMARK(LoadLevel3)->Unit(benchmark::kMillisecond);

void FrameOfLevel3Walking(benchmark::State& state) {
    Game g(3);
    auto& input = g.rt.Get<InputSystem>();
    PlayedFrames played{g.rt};
    int frame = 0;
    for (auto _ : state) {
        // Walk up and down the room.
        input.InjectAxis("Vertical", (frame++ / 120) % 2 ? -1.f : 1.f);
        played.Step();
    }
    played.Check(state);
}
BENCHMARK(FrameOfLevel3Walking)->Unit(benchmark::kMicrosecond);

// A frame of level `n` with the player walking up and down; `wedge` 0 switches the player's
// view wedge (a trigger volume) off, the anchor for what the trigger costs.
void FrameOfLevel(benchmark::State& state) {
    Game g(static_cast<int>(state.range(0)));
    if (state.range(1) == 0)
        for (FOVCollider* f : FindObjectsOfType<FOVCollider>()) f->SetEnabled(false);
    auto& input = g.rt.Get<InputSystem>();
    PlayedFrames played{g.rt};
    int frame = 0;
    for (auto _ : state) {
        input.InjectAxis("Vertical", (frame++ / 120) % 2 ? -1.f : 1.f);
        played.Step();
    }
    played.Check(state);
}
BENCHMARK(FrameOfLevel)
    ->ArgNames({"level", "wedge"})
    ->Args({5, 1})
    ->Args({5, 0})
    ->Args({8, 1})
    ->Args({8, 0})
    ->Unit(benchmark::kMicrosecond);

// A played frame of a level with two guards (cones on, the player walking) against what one
// guard's cone would cost cast with Bullet's own ray test: a fan of 91 rays of the guard's view
// radius over its view angle from its eye, in the same world. Level 9 is the house's two
// patrollers crossing the room (the levels 5 and 7 are there for comparison: a hunter, and four
// patrollers with a camera over the place). The two are timed in turns within one run, so a busy machine slows both alike;
// "ratio" is frame / fan, against a goal of 0.5 for the two-guard level.
void FrameAgainstRayFan(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const size_t guards = static_cast<size_t>(state.range(1));
    Game g(level);
    auto eyes = FindObjectsOfType<game::FieldOfViewVisualization>();
    if (eyes.size() != guards) {
        state.SkipWithError(("level " + std::to_string(level) + " should have " +
                             std::to_string(guards) + " guards' eyes, not " +
                             std::to_string(eyes.size()))
                                .c_str());
        return;
    }
    const game::FieldOfViewVisualization* eye = eyes.front();
    btCollisionWorld& world = g.rt.Get<PhysicsWorld>().BulletWorld();
    auto& input = g.rt.Get<InputSystem>();
    PlayedFrames played{g.rt};
    using Clock = std::chrono::steady_clock;
    Clock::duration frames{}, fans{};
    int frame = 0, hits = 0;
    for (auto _ : state) {
        input.InjectAxis("Vertical", (frame++ / 120) % 2 ? -1.f : 1.f);
        const auto start = Clock::now();
        played.Step();
        const auto stepped = Clock::now();
        const Vector3 o = eye->GetTransform()->Position();
        const float yaw = eye->GetTransform()->EulerAngles().y;
        const btVector3 from(o.x, o.y, o.z);
        for (int i = 0; i <= 90; ++i) {
            const float a = glm::radians(yaw - eye->viewAngle / 2 + eye->viewAngle * i / 90.f);
            const btVector3 to = from + btVector3(std::sin(a), 0, std::cos(a)) * eye->viewRadius;
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            cb.m_collisionFilterGroup = -1;
            cb.m_collisionFilterMask = eye->obstacleMask;
            world.rayTest(from, to, cb);
            hits += cb.hasHit();
        }
        fans += Clock::now() - stepped;
        frames += stepped - start;
    }
    played.Check(state);
    const auto n = static_cast<double>(state.iterations());
    const double frameUs = std::chrono::duration<double, std::micro>(frames).count() / n;
    const double fanUs = std::chrono::duration<double, std::micro>(fans).count() / n;
    state.counters["frameUs"] = frameUs;
    state.counters["fanUs"] = fanUs;
    state.counters["ratio"] = fanUs > 0 ? frameUs / fanUs : 0;
    if (guards == 2) state.counters["goalRatio"] = 0.5;
    state.counters["fanHits"] = hits / n;
}
BENCHMARK(FrameAgainstRayFan)
    ->ArgNames({"level", "guards"})
    ->Args({9, 2})
    ->Args({5, 1})
    ->Args({7, 5})
    ->Unit(benchmark::kMicrosecond);

// The interface's canvases, looked up as every frame does, against a walk over every object of
// the loaded level asking each component whether it is a canvas (what a lookup without an index
// costs).
void CanvasLookup(benchmark::State& state) {
    Game g(5);
    auto& ui = g.rt.Get<UISystem>();
    for (auto _ : state) benchmark::DoNotOptimize(ui.Canvases());
}
BENCHMARK(CanvasLookup)->Unit(benchmark::kMicrosecond);

void CanvasSceneWalk(benchmark::State& state) {
    Game g(5);
    for (auto _ : state) {
        std::vector<Canvas*> found;
        for (SceneObject* root : g.rt.GetScene().Roots())
            root->ForEachInHierarchy([&](SceneObject* o) {
                for (auto& c : o->Components())
                    if (auto* canvas = dynamic_cast<Canvas*>(c.get())) found.push_back(canvas);
            });
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(CanvasSceneWalk)->Unit(benchmark::kMicrosecond);

// The fraction of the window the scene is drawn at (1 where the renderer has no such setting).
template <class R>
double RenderScaleOf(const R& r) {
    if constexpr (requires { r.LastFrame().renderScale; })
        return r.LastFrame().renderScale;
    else
        return 1;
}

// The anchor of the level rows: frames per second of a fixed scene (a floor and 100 lit boxes
// in four materials, the interface empty, the render scale at 1) in a window of the row's
// size, measured just before each row. A busy or slow machine shows as a low anchor, not as a
// slow level; the game's own changes leave it alone.
double AnchorFps(int width, int height) {
    Runtime rt;
    Renderer& renderer = rt.Get<Renderer>();
    if (!renderer.OpenWindow({width, height, false, "Tiptoe bench anchor"})) return 0;
    renderer.autoRenderScale = false;
    auto floor = SceneObject::Create("Floor");
    floor->GetTransform()->SetLocalScale({2, 1, 2});
    floor->AddComponent<MeshFilter>()->mesh = primitives::Plane();
    floor->AddComponent<MeshRenderer>()->sharedMaterials = {Material::Create("Lit")};
    std::shared_ptr<Material> palette[4];
    for (int i = 0; i < 4; ++i) {
        palette[i] = Material::Create("Lit");
        palette[i]->SetColor("_Color", {0.3f + 0.15f * i, 0.5f, 0.7f - 0.1f * i, 1});
    }
    for (int i = 0; i < 100; ++i) {
        SceneObject* o = SceneObject::Create("Box");
        o->GetTransform()->SetPosition({float(i % 10) * 1.1f - 5, 0.5f, float(i / 10) * 1.1f - 6});
        o->GetTransform()->SetLocalScale({0.8f, 0.8f, 0.8f});
        o->AddComponent<MeshFilter>()->mesh = primitives::Box();
        o->AddComponent<MeshRenderer>()->sharedMaterials = {palette[i % 4]};
    }
    SceneObject* cam = SceneObject::Create("Camera");
    cam->GetTransform()->SetPosition({0, 17, -13});
    cam->GetTransform()->SetEulerAngles({50, 0, 0});
    cam->AddComponent<Camera>();
    SceneObject::Create("Sun")->AddComponent<Light>()->GetTransform()->SetEulerAngles({50, 30, 0});
    for (int i = 0; i < 30; ++i) rt.Step(1.f / 60);
    constexpr int kFrames = 240;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i) rt.Step(1.f / 60);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return kFrames / took.count();
}

// Frames per second of level `level` drawn in a window `width` pixels wide (540 x 960, or a
// tall phone's 1080 x 2400), the player walking, interface and advert banner on, against the
// 120 (540) or 60 (1080) frames a second the game should reach there, with the anchor beside
// it. `auto` 0 draws at the window's full size (render scale 1); 1 lets the renderer lower its
// scale when frames run long, and "scale" says where it settled. Under a virtual display with
// Mesa's software renderer on two threads, as a weak phone:
//   LP_NUM_THREADS=2 xvfb-run -a -s "-screen 0 1280x2600x24" bench_game --benchmark_filter=LevelFps
void LevelFps(benchmark::State& state) {
    const int width = static_cast<int>(state.range(1));
    const int height = width == 540 ? 960 : 2400;
    const bool autoScale = state.range(2) != 0;
    const double anchor = AnchorFps(width, height);
    Log::SetConsole(false);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Runtime rt{{.assetsDir = std::string(TIPTOE_SOURCE_DIR) + "/assets"}};
    rt.GetPrefs().SetInt("LevelIndex", static_cast<int>(state.range(0)));
    rt.GetPrefs().SetInt("TutorialWasShown", 1);  // a returning player: no how-to card
    Renderer& renderer = rt.Get<Renderer>();
    if (!renderer.OpenWindow({width, height, false, "Tiptoe bench"})) {
        state.SkipWithError("no display");
        return;
    }
    renderer.autoRenderScale = autoScale;
    if (!autoScale) renderer.renderScale = 1;
    rt.LoadSceneNow("Scenes/Main");
    auto* gc = game::GameController::Instance();
    for (int i = 0; i < 5 && !gc->IsLevelLoaded; ++i) rt.Step(1.f / 60);
    auto& input = rt.Get<InputSystem>();
    int frame = 0;
    // Time for the renderer to settle on its scale (half a second of frames a step).
    for (int i = 0; i < 240; ++i) rt.Step(1.f / 60);
    PlayedFrames played{rt};
    for (auto _ : state) {
        input.InjectAxis("Vertical", (frame++ / 120) % 2 ? -1.f : 1.f);
        played.Step();
    }
    played.Check(state);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["targetFps"] = width == 540 ? 120 : 60;
    state.counters["anchorFps"] = anchor;
    state.counters["draws"] = renderer.LastFrame().drawCalls;
    state.counters["triangles"] = renderer.LastFrame().triangles;
    state.counters["scale"] = RenderScaleOf(renderer);
}
// Every level the resources hold: "Level1 Variant" on, up to the first number missing.
int LevelCount() {
    int n = 0;
    const std::filesystem::path levels = std::filesystem::path(TIPTOE_SOURCE_DIR) / "assets/Levels";
    while (std::filesystem::exists(levels / ("Level" + std::to_string(n + 1) + " Variant.json")))
        ++n;
    return std::max(n, 1);
}
BENCHMARK(LevelFps)
    ->ArgNames({"level", "width", "auto"})
    ->ArgsProduct({benchmark::CreateDenseRange(1, LevelCount(), 1), {540, 1080}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

// A copy of the resources with level 1 replaced by a room of `guards` patrollers, each on its
// own path; `cones` false gives their views no fan of rays (meshResolution 0), so the
// difference between the two is what drawing the cones costs.
std::string GuardsLevel(int guards, bool cones) {
    namespace fs = std::filesystem;
    // A fresh copy for this process: one left by an older checkout would hold older levels.
    const std::string dir = fs::temp_directory_path().string() + "/tiptoe_guards_" +
                            std::to_string(getpid()) + "_" + std::to_string(guards) +
                            (cones ? "c" : "n");
    // Removed again when the benchmarks end.
    static struct Copies {
        std::vector<std::string> dirs;
        ~Copies() {
            for (const auto& d : dirs) fs::remove_all(d);
        }
    } copies;
    fs::remove_all(dir);
    fs::copy(std::string(TIPTOE_SOURCE_DIR) + "/assets", dir, fs::copy_options::recursive);
    copies.dirs.push_back(dir);
    nlohmann::json level =
        nlohmann::json::parse(std::ifstream(dir + "/Levels/Level4 Variant.json"));
    auto& kids = level["children"];
    nlohmann::json kept = nlohmann::json::array();
    for (auto& k : kids)
        if (!k.contains("template") || k["template"] != "Guards/Patroller") kept.push_back(k);
    for (int i = 0; i < guards; ++i) {
        // A grid of ten by ten; a second hundred on the same grid drawn in a tenth.
        const int cell = i % 100;
        const float shrink = i < 100 ? 1.f : 0.9f;
        const float x = shrink * (-3.5f + 7.f * ((cell % 10) / 9.f));
        const float z = shrink * (-4.f + 8.f * ((cell / 10) / 9.f));
        const std::string id = "path" + std::to_string(i);
        kept.push_back({{"name", id},
                        {"id", id},
                        {"components", {{{"type", "PathManager"}}}},
                        {"children",
                         {{{"name", "A"}, {"transform", {{"position", {x, 0, z}}}}},
                          {{"name", "B"}, {"transform", {{"position", {x, 0, z + 1.5f}}}}}}}});
        kept.push_back({{"template", "Guards/Patroller"},
                        {"name", "Guard" + std::to_string(i)},
                        {"transform", {{"position", {x, 0, z}}}},
                        {"overrides", {{"move.pathContainer", "#" + id}}}});
    }
    kids = kept;
    if (!cones)
        for (const char* g : {"/Guards/Patroller.json"}) {
            nlohmann::json t = nlohmann::json::parse(std::ifstream(dir + g));
            for (auto& ch : t["children"]) {
                if (!ch.contains("components")) continue;
                for (auto& c : ch["components"])
                    if (c["type"] == "FieldOfViewVisualization") c["meshResolution"] = 0;
            }
            std::ofstream(dir + g) << t.dump();
        }
    std::ofstream(dir + "/Levels/Level1 Variant.json") << level.dump();
    return dir;
}

void FrameWithGuards(benchmark::State& state) {
    const int guards = static_cast<int>(state.range(0));
    const bool cones = state.range(1) != 0;
    Game g(1, GuardsLevel(guards, cones));
    for (int i = 0; i < 30; ++i) g.rt.Step(1.f / 60);  // patrols under way
    PlayedFrames played{g.rt};
    for (auto _ : state) played.Step();
    played.Check(state);
    state.counters["guards"] = static_cast<double>(g.gc->AICharaters.size());
    if (cones) state.counters["goalUs"] = guards <= 8 ? 150 : 2500;
}
BENCHMARK(FrameWithGuards)
    ->ArgNames({"guards", "cones"})
    ->Args({8, 1})
    ->Args({8, 0})
    ->Args({100, 1})
    ->Args({100, 0})
    ->Args({200, 1})
    ->Unit(benchmark::kMicrosecond);

// How a frame grows from 100 guards to 200 (cones on), each measured over the same number of
// played frames, the two in turns, against a goal of at most 2.1 times.
void GuardsScaling(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Clock::duration took[2]{};
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            state.PauseTiming();
            Game g(1, GuardsLevel(k == 0 ? 100 : 200, true));
            for (int i = 0; i < 30; ++i) g.rt.Step(1.f / 60);
            PlayedFrames played{g.rt};
            state.ResumeTiming();
            const auto start = Clock::now();
            for (int i = 0; i < 120; ++i) played.Step();
            took[k] += Clock::now() - start;
            played.Check(state);
        }
    }
    const double ratio = std::chrono::duration<double>(took[1]).count() /
                         std::chrono::duration<double>(took[0]).count();
    state.counters["ratio200to100"] = ratio;
    state.counters["goalRatio"] = 2.1;
}
BENCHMARK(GuardsScaling)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

namespace {
// Frames of level 3 in which the shop stores a coin and the analytics an event every frame;
// with `locked` 1 another program holds write locks on prefs.sqlite and analytics.sqlite the
// whole time. No frame may wait for them: maxFrameMs is the longest frame, against 50 ms.
void FrameStoringUnderLocks(benchmark::State& state) {
    Log::SetConsole(false);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string dir =
        (std::filesystem::temp_directory_path() / "tiptoe_bench_locks").string();
    std::filesystem::remove_all(dir);
    Runtime rt{{.assetsDir = std::string(TIPTOE_SOURCE_DIR) + "/assets", .dataDir = dir}};
    rt.GetPrefs().SetInt("LevelIndex", 3);
    rt.LoadSceneNow("Scenes/Main");
    for (int i = 0; i < 10; ++i) rt.Step(1.f / 60);
    game::ShopPanel* shop = game::ShopPanel::Instance();
    if (!shop) return state.SkipWithError("no shop in the main scene");
    auto& analytics = rt.Get<AnalyticsSystem>();
    std::optional<LockHolder> prefsLock, outboxLock;
    if (state.range(0) == 1) {
        prefsLock.emplace(dir + "/prefs.sqlite", "BEGIN IMMEDIATE; DELETE FROM prefs WHERE 0;");
        outboxLock.emplace(dir + "/analytics.sqlite", "BEGIN IMMEDIATE; DELETE FROM meta WHERE 0;");
        if (!prefsLock->Held() || !outboxLock->Held()) return state.SkipWithError("no lock");
    }
    double longest = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        shop->GetWallet().Credit(1);
        analytics.Record("app_events", "BenchCoin", 1);
        rt.Step(1.f / 60);
        longest = std::max(longest, std::chrono::duration<double, std::milli>(
                                        std::chrono::steady_clock::now() - start)
                                        .count());
    }
    state.counters["maxFrameMs"] = longest;
    state.counters["targetMs"] = 50;
    state.counters["pendingSettings"] = static_cast<double>(rt.GetPrefs().PendingWrites());
    state.counters["waitingEvents"] = static_cast<double>(analytics.GetOutbox().Waiting());
}
}  // namespace
BENCHMARK(FrameStoringUnderLocks)
    ->ArgName("locked")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
