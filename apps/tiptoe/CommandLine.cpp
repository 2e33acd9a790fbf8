/*
 * Turns argv into a checked Options, or into an exit code for the caller to leave with. CLI11
 * fills the fields and runs the checks tied to single options. What it is not asked to check (the
 * KEY=VALUE form, the window size, the scene path, the data folder) is checked by hand after the
 * parse. Folders and the headless frame count are filled in near the end, so a returned Options
 * has both folders set.
 */
#include "apps/tiptoe/CommandLine.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace tiptoe {

namespace fs = std::filesystem;

namespace {
// A variable that is set but empty counts as unset; otherwise an empty HOME would put the folder
// at the root of the disk. With neither variable the data goes below the working directory.
std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/tiptoe";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/tiptoe";
    return ".tiptoe";
}

// A folder named assets in the working directory wins over the path fixed at build time. A lookup
// that fails counts as no such folder instead of throwing.
std::string DefaultAssetsDir() {
    std::error_code ec;
    if (fs::is_directory("assets", ec)) return "assets";
    return TIPTOE_ASSETS_DIR;
}

// CLI11's range check lets NaN through (every comparison with it is false).
const CLI::Validator kFinite(
    [](std::string& text) {
        // The returned text is the error, and an empty one accepts the value. stod throws for text
        // without a leading number and for one too large, such as 1e999, but it reads "nan" and
        // "inf", which isfinite then refuses.
        double v = 0;
        try {
            v = std::stod(text);
        } catch (const std::exception&) {
            return std::string("expected a number, got '") + text + "'";
        }
        return std::isfinite(v) ? std::string() : std::string("not a finite number: ") + text;
    },
    "FINITE");

// A path from outside as it goes into a message: a long one keeps its start and its end.
std::string Shortened(const std::string& path) {
    // A path of 300 characters comes out as its first 60, three dots, its last 40 and "(300
    // characters)".
    if (path.size() <= 120) return path;
    return path.substr(0, 60) + "..." + path.substr(path.size() - 40) + " (" +
           std::to_string(path.size()) + " characters)";
}

// Empty when the folder exists (or can be made) and is a folder; else why not.
std::string UnusableFolder(const std::string& dir) {
    // Whether the folder is there at the end decides, not whether creating it went well. The two
    // errors are kept apart so that the lookup does not overwrite the reason the creation gave.
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::error_code isEc;
    if (fs::is_directory(dir, isEc)) return "";
    if (ec) return ec.message();
    if (isEc) return isEc.message();
    return "not a folder";
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "tiptoe: %s\n", message.c_str());
    return 2;
}
}  // namespace

std::optional<Options> ParseCommandLine(int argc, char** argv, int& exitCode) {
    // The options registered below keep references to these fields and write to them during the
    // parse.
    Options o;
    CLI::App app{"Tiptoe: carry things past the guards."};
    app.add_flag("--headless", o.headless, "run without a window, as fast as possible");
    auto* frames = app.add_option("--frames", o.frames, "number of frames to run")
                       ->check(CLI::Range(0, 100000000));
    auto* dt = app.add_option("--dt", o.dt, "seconds per frame: headless runs, or a window run stepped at a fixed rate")
                   ->check(kFinite)
                   ->check(CLI::Range(0.0001, 1.0));
    auto* seed = app.add_option("--seed", o.seed, "seed of the random source");
    auto* dataDir = app.add_option("--data-dir", o.dataDir, "folder of the settings database");
    app.add_option("--assets", o.assetsDir, "resources root")->check(CLI::ExistingDirectory);
    std::vector<std::string> prefs;
    // A vector option would otherwise take the words after it as further values. This way each
    // --pref takes one, and several are given as --pref A=1 --pref B=2.
    app.add_option("--pref", prefs, "preset a stored setting, KEY=VALUE")->allow_extra_args(false);
    app.add_option("--scene", o.scene, "scene asset to load");
    app.add_option("--input", o.inputScript,
                   "replay an input timeline (a recorded run also brings its seed, level, window "
                   "size, settings and frame times)")
        ->check(CLI::ExistingFile);
    app.add_option("--record", o.recordFile,
                   "write this run's input, with what a replay needs, as an input timeline");
    // The mode may be left out: --autoplay alone leaves it empty, so the empty text is among the
    // accepted ones. Whether a bot plays is therefore read from the option's count, not from the
    // mode.
    auto* autoplay = app.add_option("--autoplay", o.autoplayMode,
                                    "let a bot play: careful (the default), careless (the "
                                    "shortest way) or straight (the stick straight at its goal)")
                         ->expected(0, 1)
                         ->check(CLI::IsMember({"", "careful", "careless", "straight"}));
    app.add_option("--reaction", o.reaction,
                   "seconds the bot waits before its first move in a level")
        ->check(kFinite)
        ->check(CLI::Range(0.0, 60.0))
        ->needs(autoplay);
    app.add_option("--autoplay-runs", o.autoplayRuns,
                   "quit once the bot has played this many level runs")
        ->check(CLI::Range(1, 1000000))
        ->needs(autoplay);
    auto* shot = app.add_option("--screenshot", o.screenshot, "write a frame as PNG");
    auto* at = app.add_option("--at", o.screenshotFrame, "frame of the screenshot")
                   ->check(CLI::Range(1, 100000000));
    // Each needs the other, so a file without a frame number or a frame number without a file ends
    // the parse with an error.
    shot->needs(at);
    at->needs(shot);
    app.add_flag("--trace-events", o.traceEvents, "print EVENT <name> for every bus event");
    app.add_flag("--trace-frames", o.traceFrames,
                 "with --trace-events, end each line with the frame: EVENT <name> at frame N");
    std::string windowSize;
    auto* window = app.add_option(
        "--window", windowSize,
        "window size in pixels, WIDTHxHEIGHT (default 540x960); headless runs lay out at it");
    app.add_flag(
        "--stats", o.stats,
        "print frames/s, simulation and rendering time, draws and triangles once a second");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // The request for help is itself a kind of ParseError, so it has to be caught first. Here
        // app.exit prints the usage and gives 0.
        exitCode = app.exit(e);
        return std::nullopt;
    } catch (const CLI::ParseError& e) {
        std::string what = e.what();
        // A message of several lines is joined into one.
        for (char& c : what)
            if (c == '\n') c = ' ';
        exitCode = Fail(what);
        return std::nullopt;
    }
    // The counts tell an option given with its default value from one left out: --seed 1 sets
    // seedGiven although the seed is 1 anyway.
    o.autoplay = autoplay->count() > 0;
    o.seedGiven = seed->count() > 0;
    o.windowGiven = window->count() > 0;
    o.framesGiven = frames->count() > 0;
    o.dataDirGiven = dataDir->count() > 0;
    o.dtGiven = dt->count() > 0;
    for (const std::string& p : prefs) {
        // The first equals sign splits, so A=b=c stores "b=c" under A, and A= stores an empty
        // value. An empty key is refused.
        size_t eq = p.find('=');
        if (eq == std::string::npos || eq == 0) {
            exitCode = Fail("--pref: expected KEY=VALUE, got '" + p + "'");
            return std::nullopt;
        }
        o.prefs.emplace_back(p.substr(0, eq), p.substr(eq + 1));
    }
    if (!windowSize.empty()) {
        int w = 0, h = 0;
        // rest catches text after the height: 540x960 converts three items, 540x960px four and
        // 540x two, so only the first passes the comparison with 3.
        char x = 0, rest = 0;
        if (std::sscanf(windowSize.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || x != 'x' ||
            w < 64 || h < 64 || w > 8192 || h > 8192) {
            exitCode = Fail("--window: expected WIDTHxHEIGHT between 64 and 8192, got '" +
                            windowSize + "'");
            return std::nullopt;
        }
        o.windowWidth = w;
        o.windowHeight = h;
    }
    // Two dots are refused wherever they stand, even inside a name such as a..b.
    if (o.scene.empty() || o.scene.find("..") != std::string::npos) {
        exitCode = Fail("--scene: expected a scene path inside the resources, such as Scenes/Main");
        return std::nullopt;
    }
    // Taken before the default is filled in, because it picks the wording and the exit code below:
    // 2 for a folder from the command line, 1 for the default one.
    const bool dataDirGiven = !o.dataDir.empty();
    if (!dataDirGiven) o.dataDir = DefaultDataDir();
    // A folder that cannot be made or used (a name too long, a loop of links, a file in the
    // way) is refused here, with one line, instead of deep inside the storage.
    if (std::string why = UnusableFolder(o.dataDir); !why.empty()) {
        exitCode =
            Fail(std::string(dataDirGiven ? "--data-dir" : "the default data folder") +
                 ": cannot keep the settings in '" + Shortened(o.dataDir) + "' (" + why + ")");
        if (!dataDirGiven) exitCode = 1;
        return std::nullopt;
    }
    if (o.assetsDir.empty()) o.assetsDir = DefaultAssetsDir();
    // A negative count means no limit, which a headless run has no window to end. An explicit
    // count stands, 0 included.
    if (o.headless && o.frames < 0) o.frames = 600;
    exitCode = 0;
    return o;
}

}  // namespace tiptoe
