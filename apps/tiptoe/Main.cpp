// tiptoe: the game. With --headless it runs a fixed number of frames as fast as it can and
// prints the game's log; otherwise it opens a portrait window (or, in a browser, the page's
// canvas) and plays.

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "apps/tiptoe/CommandLine.h"
#include "apps/tiptoe/FrameStatsReport.h"
#include "apps/tiptoe/RunRecording.h"
#include "apps/tiptoe/StatsOverlay.h"
#include "engine/core/Asset.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/MainLoop.h"
#include "engine/core/NumberText.h"
#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/input/InputTimeline.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UISystem.h"
#include "game/autoplay/AutoplayBot.h"
#include "game/core/EventManager.h"

namespace {

// "3" is an int, "0.5" a float, anything else a text.
void PresetPref(engine::Prefs& prefs, const std::string& key, const std::string& value) {
    int i;
    auto [ip, iec] = std::from_chars(value.data(), value.data() + value.size(), i);
    if (iec == std::errc() && ip == value.data() + value.size()) return prefs.SetInt(key, i);
    float f;
    // "nan" and "inf" stay texts: no stored number is ever non-finite.
    if (engine::ParseFloat(value, f) && std::isfinite(f)) return prefs.SetFloat(key, f);
    prefs.SetString(key, value);
}

int Fail(const std::string& line, int code = 1) {
    std::fprintf(stderr, "tiptoe: %s\n", line.c_str());
    return code;
}

// Seconds since the previous call, clamped so that a stall does not fast-forward the game.
float RealDelta() {
    static std::uint64_t last = engine::Clock::Ticks();
    const std::uint64_t now = engine::Clock::Ticks();
    const double dt = engine::Clock::SecondsBetween(last, now);
    last = now;
    return static_cast<float>(dt > 0.1 ? 0.1 : dt);
}

// What the frames share, kept together so that it outlives main() where the platform runs
// the frames after main() has returned (a browser).
struct Session {
    tiptoe::Options o;
    std::unique_ptr<engine::Runtime> runtime;
    std::unique_ptr<tiptoe::FrameStatsReport> stats;
    bool shotWritten = false;
    int frame = 0;
    // A replay's recorded frame times, and the run being recorded (--record).
    std::vector<float> recordedTimes;
    std::optional<engine::InputTimeline::Run> recordedRun;

    bool Frame() {
        if ((o.frames >= 0 && frame >= o.frames) || runtime->QuitRequested()) return false;
        const std::uint64_t start = engine::Clock::Ticks();
        // A replay steps by the recorded frame times, window or not: the same frames follow.
        // A window run steps by the clock unless --dt fixes it (a scripted run in a window).
        const float dt = frame < static_cast<int>(recordedTimes.size()) ? recordedTimes[frame]
                         : o.headless || o.dtGiven                      ? static_cast<float>(o.dt)
                                                                        : RealDelta();
        if (recordedRun) recordedRun->frameTimes.push_back(dt);
        runtime->Step(dt);
        stats->Frame(engine::Clock::SecondsBetween(start, engine::Clock::Ticks()), o.stats);
        ++frame;
        return !(!o.screenshot.empty() && o.headless && frame >= o.screenshotFrame && shotWritten);
    }

    int Finish() {
        if (o.stats) stats->Print();
        std::fflush(stdout);
        if (recordedRun) {
            engine::InputTimeline recording = runtime->Get<engine::InputSystem>().TakeRecording();
            recording.SetRun(std::move(*recordedRun));
            recordedRun.reset();
            try {
                recording.Save(o.recordFile);
            } catch (const engine::AssetError& e) {
                return Fail(e.what());
            }
        }
        if (!o.screenshot.empty() && !shotWritten)
            return Fail("no screenshot written to " + o.screenshot + " (did the run reach frame " +
                        std::to_string(o.screenshotFrame) + "?)");
        return 0;
    }
};

}  // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    auto parsed = tiptoe::ParseCommandLine(argc, argv, exitCode);
    if (!parsed) return exitCode;
    // A recorded run brings what it was played with; the command line still has the last word.
    std::optional<engine::InputTimeline> timeline;
    if (!parsed->inputScript.empty()) {
        try {
            timeline = engine::InputTimeline::Load(parsed->inputScript);
        } catch (const engine::AssetError& e) {
            return Fail(e.what());
        }
        if (timeline->GetRun()) tiptoe::TakeRecordedRun(*timeline->GetRun(), *parsed);
    }
    auto session = std::make_shared<Session>();
    session->o = *parsed;
    const tiptoe::Options& o = session->o;
    // Told now rather than after a long session: the recording is written when the run ends.
    if (!o.recordFile.empty() && !std::ofstream(o.recordFile, std::ios::app))
        return Fail("--record: cannot write " + o.recordFile, 2);
    if (timeline && timeline->GetRun() && !o.dtGiven)
        session->recordedTimes = timeline->GetRun()->frameTimes;
    // Headless runs print the game's log word for word: no sound device, and no line about it.
    if (o.headless) setenv("SDL_AUDIODRIVER", "dummy", 0);

    game::EventManager::traceEvents = o.traceEvents;
    game::EventManager::traceFrames = o.traceFrames;
    session->runtime = std::make_unique<engine::Runtime>(
        engine::RuntimeOptions{.assetsDir = o.assetsDir, .dataDir = o.dataDir, .seed = o.seed});
    engine::Runtime& runtime = *session->runtime;
    if (timeline && timeline->GetRun())
        tiptoe::PresetRecordedSettings(*timeline->GetRun(), runtime.GetPrefs());
    for (const auto& [key, value] : o.prefs) PresetPref(runtime.GetPrefs(), key, value);

    auto& input = runtime.Get<engine::InputSystem>();
    if (timeline) {
        if (const auto& run = timeline->GetRun(); run && run->safeArea) {
            const auto& a = *run->safeArea;
            runtime.Get<engine::UISystem>().SetSafeAreaInsets(
                {.left = a[0], .right = a[2], .top = a[1], .bottom = a[3]});
        }
        input.Play(std::move(*timeline));
    }
    // A window to play in, or a hidden one to draw screenshots with.
    auto& renderer = runtime.Get<engine::Renderer>();
    // Without a window the game still lays out and frames for the window it stands for.
    renderer.SetViewSize(o.windowWidth, o.windowHeight);
    input.SetScreenSize({float(o.windowWidth), float(o.windowHeight)});
    const bool wantPixels = !o.headless || !o.screenshot.empty();
    if (wantPixels && !renderer.OpenWindow(
                          {.width = o.windowWidth, .height = o.windowHeight, .hidden = o.headless}))
        return Fail(o.headless
                        ? "--screenshot needs a display to draw with (try xvfb-run)"
                        : "cannot open the window (no display?); --headless runs without one");
    if (!o.screenshot.empty())
        renderer.RequestScreenshot(o.screenshot, o.screenshotFrame,
                                   [s = session.get()](bool ok) { s->shotWritten = ok; });

    std::optional<engine::InputTimeline::Run>& recordedRun = session->recordedRun;
    if (!o.recordFile.empty()) {
        recordedRun = tiptoe::DescribeRun(o, runtime.GetPrefs());
        if (auto* ui = runtime.Find<engine::UISystem>(); ui && std::getenv("TIPTOE_SAFE_AREA")) {
            const engine::SafeAreaInsets in = ui->Insets();
            recordedRun->safeArea = std::array<float, 4>{in.left, in.top, in.right, in.bottom};
        }
        input.StartRecording();
    }
    try {
        runtime.LoadSceneNow(o.scene);
    } catch (const engine::AssetError& e) {
        return Fail(e.what());
    }
    if (o.autoplay) {
        engine::SceneObject* bot = engine::SceneObject::Create("Autoplay");
        auto* player = bot->AddComponent<game::AutoplayBot>();
        player->style = *game::AutoplayBot::StyleNamed(o.autoplayMode);
        player->reaction = static_cast<float>(o.reaction);
        player->quitAfterRuns = o.autoplayRuns;
        engine::DontDestroyOnLoad(bot);
    }
    // A stored render scale (1 or a fraction such as 0.75) fixes it; without one the renderer
    // picks it.
    if (const auto text = runtime.GetPrefs().GetAsText("RenderScale")) {
        float scale = 0;
        if (engine::ParseFloat(*text, scale) && scale > 0) {
            renderer.renderScale = scale;
            renderer.autoRenderScale = false;
        }
    }
    session->stats = std::make_unique<tiptoe::FrameStatsReport>(renderer);
    if (!o.headless)
        tiptoe::StatsOverlay::Create([s = session.get()] { return s->stats->LastLine(); });
    engine::MainLoop::Run([session] { return session->Frame(); });
    return engine::MainLoop::RanToTheEnd() ? session->Finish() : 0;
}
