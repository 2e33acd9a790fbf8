// tiptoe: the game. With --headless it runs a fixed number of frames as fast as it can and
// prints the game's log; otherwise it opens a portrait window and plays.

#include <charconv>
#include <cstdio>
#include <string>

#include "apps/tiptoe/CommandLine.h"
#include "engine/core/Asset.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"
#include "game/core/EventManager.h"

namespace {

// "3" is an int, "0.5" a float, anything else a text.
void PresetPref(engine::Prefs& prefs, const std::string& key, const std::string& value) {
    int i;
    auto [ip, iec] = std::from_chars(value.data(), value.data() + value.size(), i);
    if (iec == std::errc() && ip == value.data() + value.size()) return prefs.SetInt(key, i);
    float f;
    auto [fp, fec] = std::from_chars(value.data(), value.data() + value.size(), f);
    if (fec == std::errc() && fp == value.data() + value.size()) return prefs.SetFloat(key, f);
    prefs.SetString(key, value);
}

int Unavailable(const char* what) {
    std::fprintf(stderr, "tiptoe: %s is not available yet\n", what);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    auto parsed = tiptoe::ParseCommandLine(argc, argv, exitCode);
    if (!parsed) return exitCode;
    const tiptoe::Options& o = *parsed;
    if (!o.inputScript.empty()) return Unavailable("--input");
    if (o.autoplay) return Unavailable("--autoplay");
    if (!o.screenshot.empty()) return Unavailable("--screenshot");
    if (!o.headless) return Unavailable("the window (run with --headless)");

    game::EventManager::traceEvents = o.traceEvents;
    engine::Runtime runtime({.assetsDir = o.assetsDir, .dataDir = o.dataDir, .seed = o.seed});
    for (const auto& [key, value] : o.prefs) PresetPref(runtime.GetPrefs(), key, value);
    try {
        runtime.LoadSceneNow(o.scene);
    } catch (const engine::AssetError& e) {
        std::fprintf(stderr, "tiptoe: %s\n", e.what());
        return 1;
    }
    for (int frame = 0; frame < o.frames && !runtime.QuitRequested(); ++frame)
        runtime.Step(static_cast<float>(o.dt));
    std::fflush(stdout);
    return 0;
}
