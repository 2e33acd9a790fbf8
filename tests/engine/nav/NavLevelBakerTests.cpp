/*
 * Checks how a baked navigation mesh gets into a level's JSON file, first as a pure text edit
 * through SetLevelBytes and then as a full BakeFile run on a temporary copy of a fixture level.
 * The bytes written are read back from the file, loaded into a NavMeshWorld and probed at chosen
 * points, so baking, storing and loading are tested as one chain. Comparisons are made on the raw
 * text, because everything outside the one value has to stay as it was.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/nav/Base64.h"
#include "engine/nav/NavLevelBaker.h"
#include "engine/nav/NavMeshWorld.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
const std::string kNavLevelBakerAssets = std::string(TIPTOE_FIXTURES) + "/nav";

// Binary mode keeps line endings as they are on disk, which the exact comparisons rely on. A file
// that cannot be opened yields an empty string, not an error.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A copy of the fixture level in a fresh folder, so that baking it changes nothing shared.
class LevelCopy {
public:
    LevelCopy() {
        // The test's name keeps the folders of different tests apart. current_test_info() is null
        // outside a running test, so a LevelCopy may only be created inside one.
        dir_ = fs::temp_directory_path() /
               ("tiptoe-nav-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_ / "Levels");
        file_ = dir_ / "Levels" / "Level1 Variant.json";
        // Overwriting lets the copy succeed when an earlier run was cut short and left its folder
        // behind; without that option copy_file would throw.
        fs::copy_file(kNavLevelBakerAssets + "/Levels/Level1 Variant.json", file_,
                      fs::copy_options::overwrite_existing);
    }
    ~LevelCopy() { fs::remove_all(dir_); }
    std::string File() const { return file_.string(); }

private:
    fs::path dir_, file_;
};
}  // namespace

TEST(NavLevelBaker, SetsOnlyTheRootLevelsBytes) {
    struct Case {
        std::string in, out;
    };
    // The cases cover a missing key, which is appended after the last member, an old string, a
    // null value, and a Level that is not the first component. The third also holds brackets and
    // an escaped quote inside a string, which must not be taken for the end of the object, and
    // another component's "bytes", which must stay.
    const Case cases[] = {
        {R"({"components":[{"type":"Level"}]})",
         R"({"components":[{"type":"Level", "bytes": "QQ=="}]})"},
        {R"({"components":[{"type":"Level","bytes":"old","steps":[]}]})",
         R"({"components":[{"type":"Level","bytes":"QQ==","steps":[]}]})"},
        {"{ \"name\": \"L\",\n  \"components\": [ {\"type\": \"Other\", \"bytes\": \"x\"},\n"
         "    {\"type\": \"Level\", \"steps\": [{\"odd\": \"}]\\\"\"}], \"bytes\": null} ] }",
         "{ \"name\": \"L\",\n  \"components\": [ {\"type\": \"Other\", \"bytes\": \"x\"},\n"
         "    {\"type\": \"Level\", \"steps\": [{\"odd\": \"}]\\\"\"}], \"bytes\": \"QQ==\"} ] }"},
        {R"({"components":[{}, {"type":"Level","id":"lvl"}]})",
         R"({"components":[{}, {"type":"Level","id":"lvl", "bytes": "QQ=="}]})"},
    };
    for (const Case& c : cases) {
        std::string error;
        auto out = NavLevelBaker::SetLevelBytes(c.in, "QQ==", error);
        ASSERT_TRUE(out.has_value()) << c.in << ": " << error;
        EXPECT_EQ(*out, c.out);
    }
    // Refused are a Level found only in a child, a root without components, JSON that is cut off,
    // and a root that is an array. Each must also give a reason.
    for (const char* bad : {R"({"components":[],"children":[{"components":[{"type":"Level"}]}]})",
                            R"({"name":"x"})", R"({"components":[{"type":"Level"})", "[]"}) {
        std::string error;
        EXPECT_FALSE(NavLevelBaker::SetLevelBytes(bad, "QQ==", error).has_value()) << bad;
        EXPECT_FALSE(error.empty());
    }
}

TEST(NavLevelBaker, BakesStaticSolidCollidersIntoTheLevelFile) {
    LevelCopy level;
    const std::string before = ReadText(level.File());
    Runtime rt({.assetsDir = kNavLevelBakerAssets});
    std::string error;
    NavLevelBaker::Report report;
    ASSERT_TRUE(NavLevelBaker::BakeFile(level.File(), rt.GetResources(), {}, error, &report))
        << error;
    EXPECT_GT(report.layers, 0);
    // Compared as a whole list, so both the order and the absence of repeated names count.
    EXPECT_EQ(report.skippedTypes, (std::vector<std::string>{"CharacterAI", "Level"}));

    // Only the value of "bytes" changed.
    const std::string after = ReadText(level.File());
    const auto json = nlohmann::json::parse(after);
    const std::string bytes = json["components"][0]["bytes"];
    std::string expected = before;
    // 11 is the length of the text "bytes": "" with its quotes, colon and space. The fixture must
    // contain exactly that text, since replace throws when find comes back with npos.
    expected.replace(expected.find("\"bytes\": \"\""), 11, "\"bytes\": \"" + bytes + "\"");
    EXPECT_EQ(after, expected);

    NavMeshWorld& world = rt.Get<NavMeshWorld>();
    ASSERT_TRUE(world.LoadFromBase64(bytes, "Level1 Variant"));
    struct Case {
        const char* what;
        Vector3 point;
        bool walkable;
    };
    const Case cases[] = {
        {"floor", {-5, 0, 3}, true},
        {"wall", {0, 0, -2}, false},
        {"beside the wall", {0.45f, 0, -2}, false},
        {"trigger", {3, 0, -2}, true},
        {"moving crate", {-3, 0, -2}, true},
        {"inactive object", {3, 0, 2}, true},
        {"collider on another layer", {-3, 0, 2}, true},
        {"wall top", {0, 2, -2}, false},
    };
    Vector3 p;
    // The small search box makes each answer local: 0.3 m of height cannot reach from the wall top
    // at y = 2 down to the floor at y = 0.
    for (const Case& c : cases)
        EXPECT_EQ(world.SamplePosition(c.point, {0.05f, 0.3f, 0.05f}, p), c.walkable) << c.what;

    // With layer 9 as obstacles the pillar cuts the floor.
    NavBakeSettings withPillar;
    withPillar.obstacleLayers = 1u << 9;
    // Runs on the file that was just baked, so this time a filled "bytes" value is replaced
    // instead of an empty one.
    ASSERT_TRUE(NavLevelBaker::BakeFile(level.File(), rt.GetResources(), withPillar, error))
        << error;
    const std::string rebaked =
        nlohmann::json::parse(ReadText(level.File()))["components"][0]["bytes"];
    ASSERT_TRUE(world.LoadFromBase64(rebaked, "Level1 Variant"));
    // The same point counted as walkable in the table above, so only the changed layer mask can
    // account for the difference.
    EXPECT_FALSE(world.SamplePosition({-3, 0, 2}, {0.05f, 0.3f, 0.05f}, p));
}

TEST(NavLevelBaker, FailuresNameTheFileAndLeaveItUntouched) {
    LevelCopy level;
    Runtime rt({.assetsDir = kNavLevelBakerAssets});
    std::string error;
    EXPECT_FALSE(NavLevelBaker::BakeFile(level.File() + ".missing", rt.GetResources(), {}, error));
    EXPECT_NE(error.find(".missing"), std::string::npos) << error;

    struct Case {
        std::string text, field;
    };
    // One case for each stage that can fail: no Level on the root, a collider field of the wrong
    // type in a child, valid input with nothing to walk on, and unclosed JSON.
    const Case cases[] = {
        {R"({"name": "L", "components": [ {"type": "Other"} ]})", "components"},
        {R"({"name": "L", "components": [ {"type": "Level"} ], "children": [ {"name": "F",
            "components": [ {"type": "BoxCollider", "size": "big"} ] } ]})",
         "size"},
        {R"({"name": "L", "components": [ {"type": "Level"} ]})", "no walkable"},
        {R"({"name": "L", "components": [ {"type": "Level"} )", "JSON"},
    };
    for (const Case& c : cases) {
        { std::ofstream(level.File(), std::ios::trunc) << c.text; }
        // The stream above is a temporary that closes at the end of its statement, so the whole
        // text is on disk before the bake reads it.
        EXPECT_FALSE(NavLevelBaker::BakeFile(level.File(), rt.GetResources(), {}, error));
        EXPECT_NE(error.find(level.File()), std::string::npos) << error;
        EXPECT_NE(error.find(c.field), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_EQ(ReadText(level.File()), c.text);
        // A failed bake must not leave a file with this suffix beside the level either.
        EXPECT_FALSE(fs::exists(level.File() + ".baking"));
    }
}
