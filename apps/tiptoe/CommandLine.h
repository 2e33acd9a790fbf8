#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tiptoe {

// The command line of the game, validated.
struct Options {
    bool headless = false;
    int frames = -1;  // -1: until the player quits (windowed) / 600 (headless)
    double dt = 1.0 / 60.0;
    unsigned seed = 1;
    std::string dataDir;
    std::string assetsDir;
    std::vector<std::pair<std::string, std::string>> prefs;
    std::string scene = "Scenes/Main";
    std::string inputScript;
    bool autoplay = false;
    std::string autoplayMode;  // "careless", "straight": the bot ignores the guards
    double reaction = 0;       // seconds the bot waits before its first move in a level
    int autoplayRuns = 0;      // quit after the bot has played this many level runs (0: never)
    std::string screenshot;
    int screenshotFrame = -1;
    bool traceEvents = false;
    bool traceFrames = false;
    int windowWidth = 540;
    int windowHeight = 960;
    bool stats = false;
    std::string recordFile;
    // Which options were given, so that a recorded run's own settings fill in the rest.
    bool seedGiven = false, windowGiven = false, framesGiven = false, dataDirGiven = false,
         dtGiven = false;
};

// Parses argv. On --help prints the usage and returns exit code 0 in `exitCode`; on a bad
// argument prints one line to standard error and sets `exitCode` to 2.
std::optional<Options> ParseCommandLine(int argc, char** argv, int& exitCode);

}  // namespace tiptoe
