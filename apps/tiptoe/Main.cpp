// tiptoe: the game. With --headless it runs a fixed number of frames as fast as it can and
// prints the game's log; otherwise it opens a portrait window and plays.

#include <SDL.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "apps/tiptoe/CommandLine.h"
#include "apps/tiptoe/FrameStatsReport.h"
#include "apps/tiptoe/StatsOverlay.h"
#include "engine/core/Asset.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/input/InputTimeline.h"
#include "engine/render/Renderer.h"
#include "game/autoplay/AutoplayBot.h"
#include "game/core/EventManager.h"

namespace {

// "3" is an int, "0.5" a float, anything else a text.
void PresetPref(engine::Prefs& prefs, const std::string& key, const std::string& value) {
    int i;
    auto [ip, iec] = std::from_chars(value.data(), value.data() + value.size(), i);
    if (iec == std::errc() && ip == value.data() + value.size()) return prefs.SetInt(key, i);
    float f;
    auto [fp, fec] = std::from_chars(value.data(), value.data() + value.size(), f);
    // "nan" and "inf" stay texts: no stored number is ever non-finite.
    if (fec == std::errc() && fp == value.data() + value.size() && std::isfinite(f))
        return prefs.SetFloat(key, f);
    prefs.SetString(key, value);
}

int Fail(const std::string& line, int code = 1) {
    std::fprintf(stderr, "tiptoe: %s\n", line.c_str());
    return code;
}

// Seconds since the previous call, clamped so that a stall does not fast-forward the game.
float RealDelta() {
    static Uint64 last = SDL_GetPerformanceCounter();
    const Uint64 now = SDL_GetPerformanceCounter();
    const double dt =
        static_cast<double>(now - last) / static_cast<double>(SDL_GetPerformanceFrequency());
    last = now;
    return static_cast<float>(dt > 0.1 ? 0.1 : dt);
}

}  // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    auto parsed = tiptoe::ParseCommandLine(argc, argv, exitCode);
    if (!parsed) return exitCode;
    const tiptoe::Options& o = *parsed;
    // Headless runs print the game's log word for word: no sound device, and no line about it.
    if (o.headless) setenv("SDL_AUDIODRIVER", "dummy", 0);

    game::EventManager::traceEvents = o.traceEvents;
    engine::Runtime runtime({.assetsDir = o.assetsDir, .dataDir = o.dataDir, .seed = o.seed});
    for (const auto& [key, value] : o.prefs) PresetPref(runtime.GetPrefs(), key, value);

    auto& input = runtime.Get<engine::InputSystem>();
    if (!o.inputScript.empty()) {
        try {
            input.Play(engine::InputTimeline::Load(o.inputScript));
        } catch (const engine::AssetError& e) {
            return Fail(e.what());
        }
    }
    // A window to play in, or a hidden one to draw screenshots with.
    auto& renderer = runtime.Get<engine::Renderer>();
    const bool wantPixels = !o.headless || !o.screenshot.empty();
    if (wantPixels && !renderer.OpenWindow(
                          {.width = o.windowWidth, .height = o.windowHeight, .hidden = o.headless}))
        return Fail(o.headless
                        ? "--screenshot needs a display to draw with (try xvfb-run)"
                        : "cannot open the window (no display?); --headless runs without one");
    bool shotWritten = false;
    if (!o.screenshot.empty())
        renderer.RequestScreenshot(o.screenshot, o.screenshotFrame,
                                   [&](bool ok) { shotWritten = ok; });

    try {
        runtime.LoadSceneNow(o.scene);
    } catch (const engine::AssetError& e) {
        return Fail(e.what());
    }
    if (o.autoplay) {
        engine::SceneObject* bot = engine::SceneObject::Create("Autoplay");
        bot->AddComponent<game::AutoplayBot>()->careless = o.autoplayMode == "careless";
        engine::DontDestroyOnLoad(bot);
    }
    // A stored render scale (1 or a fraction such as 0.75) fixes it; without one the renderer
    // picks it.
    if (const auto text = runtime.GetPrefs().GetAsText("RenderScale")) {
        float scale = 0;
        std::from_chars(text->data(), text->data() + text->size(), scale);
        if (scale > 0) {
            renderer.renderScale = scale;
            renderer.autoRenderScale = false;
        }
    }
    tiptoe::FrameStatsReport stats(renderer);
    if (!o.headless) tiptoe::StatsOverlay::Create([&stats] { return stats.LastLine(); });
    const int frames = o.frames;
    for (int frame = 0; (frames < 0 || frame < frames) && !runtime.QuitRequested(); ++frame) {
        const Uint64 start = SDL_GetPerformanceCounter();
        runtime.Step(o.headless ? static_cast<float>(o.dt) : RealDelta());
        stats.Frame(static_cast<double>(SDL_GetPerformanceCounter() - start) /
                        static_cast<double>(SDL_GetPerformanceFrequency()),
                    o.stats);
        if (!o.screenshot.empty() && o.headless && frame + 1 >= o.screenshotFrame && shotWritten)
            break;
    }
    if (o.stats) stats.Print();
    std::fflush(stdout);
    if (!o.screenshot.empty() && !shotWritten)
        return Fail("no screenshot written to " + o.screenshot + " (did the run reach frame " +
                    std::to_string(o.screenshotFrame) + "?)");
    return 0;
}
