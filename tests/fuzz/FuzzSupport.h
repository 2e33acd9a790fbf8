#pragma once

// The fuzz targets and the suite that replays their findings feed an input through the same
// real loaders: each Feed* function writes the input where the game would read it from, loads
// it, and returns what came of it. Anything but a clean load or one AssetError line (a crash, a
// hang, another exception) is a fault.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

struct Outcome {
    bool loaded = false;
    std::string error;  // the AssetError or the logged error line, when not loaded
};

// A resources root holding the game's asset folders (as links) and a folder Fuzz/ that inputs
// are written into, so that a fuzzed file may name real assets. Made on first use.
const std::string& Root();
// A runtime over Root() for the fuzz targets, made once and kept quiet.
void StartRuntime();

// Each needs a live runtime over Root().
Outcome FeedTemplate(const std::uint8_t* data, std::size_t size);       // a template or level
Outcome FeedNavMesh(const std::uint8_t* data, std::size_t size);        // navmesh payload bytes
Outcome FeedInputTimeline(const std::uint8_t* data, std::size_t size);  // an --input file
Outcome FeedBehaviorTree(const std::uint8_t* data, std::size_t size);
Outcome FeedAnimator(const std::uint8_t* data, std::size_t size);  // controller, then clip
Outcome FeedPrefs(const std::uint8_t* data, std::size_t size);     // a prefs.sqlite file

}  // namespace fuzz
