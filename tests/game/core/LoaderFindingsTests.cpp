#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "tests/fuzz/FuzzSupport.h"

// Every input a fuzz target ever crashed or hung on (make fuzz keeps them in
// tests/fixtures/findings/<target>/), fed through the same real loaders as the fuzz targets:
// each must now load, or fail with one error line that names what was read.

namespace fs = std::filesystem;

namespace {
struct Target {
    const char* folder;
    fuzz::Outcome (*feed)(const std::uint8_t*, std::size_t);
    // What every error line of this loader mentions (a level's navigation has its own line).
    const char* names;
    const char* orNames = nullptr;
};

const Target kTargets[] = {
    {"template", fuzz::FeedTemplate, "Fuzz/Input-", "Level 'Fuzz': field bytes"},
    {"navmesh", fuzz::FeedNavMesh, "Level 'Fuzz': field bytes"},
    {"input_timeline", fuzz::FeedInputTimeline, "Fuzz/Timeline.json"},
    {"behavior_tree", fuzz::FeedBehaviorTree, "Fuzz/Tree-"},
    {"animator", fuzz::FeedAnimator, "Fuzz/Animator-"},
    {"prefs", fuzz::FeedPrefs, "prefs.sqlite"},
};

// The reproducers of faults found by hand, and what their one line must say.
const std::pair<const char*, const char*> kKnown[] = {
    {"NumberOutOfRange", "number overflow parsing '1e400'"},
    {"Nested10000", "nested deeper than 512 levels"},
    {"CellSizeTiny", "cell size"},
    // Sane headers over a layer whose corner cell connects out of its grid: SIGFPE in Detour's
    // contour builder before the cells were checked.
    {"LayerConnectionsLeaveTheGrid", "a connection leaves the grid at cell 0,0"},
};

std::vector<std::uint8_t> Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
}  // namespace

TEST(LoaderFindings, EveryKeptInputLoadsOrFailsWithOneLineNamingIt) {
    engine::Runtime rt({.assetsDir = fuzz::Root()});
    int replayed = 0;
    for (const Target& t : kTargets) {
        const fs::path dir = fs::path(TIPTOE_FIXTURES) / "findings" / t.folder;
        if (!fs::is_directory(dir)) continue;
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::vector<std::uint8_t> input = Bytes(e.path());
            const fuzz::Outcome o = t.feed(input.data(), input.size());
            ++replayed;
            const std::string what = std::string(t.folder) + "/" + e.path().filename().string();
            for (const auto& [stem, says] : kKnown) {
                if (e.path().stem() != stem) continue;
                EXPECT_FALSE(o.loaded) << what;
                EXPECT_NE(o.error.find(says), std::string::npos) << what << ": " << o.error;
            }
            if (o.error.empty()) continue;
            EXPECT_TRUE(o.error.find(t.names) != std::string::npos ||
                        (t.orNames && o.error.find(t.orNames) != std::string::npos))
                << what << ": " << o.error;
            EXPECT_EQ(o.error.find('\n'), std::string::npos) << what << ": " << o.error;
        }
    }
    EXPECT_GE(replayed, 6);
}
