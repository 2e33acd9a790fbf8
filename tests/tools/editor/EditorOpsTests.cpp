/*
 * Exercises the editor's document operations and its background bot runs. The document tests build
 * small JSON levels in memory, apply one operation and compare the resulting tree, so they need no
 * engine. The layer and bot tests first construct an engine Runtime on the asset folder. The bot
 * test then opens a real level in an EditorSession, hands its document to BotRuns, and waits for
 * the runs to end before reading results. The last test feeds result lines straight to the parser,
 * without starting a game.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <fstream>
#include <set>

#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/physics/LayerNames.h"
#include "game/interactables/Door.h"
#include "game/player/HoldableObject.h"
#include "game/player/SetPhysicsLayersMatrix.h"
#include "tests/tools/editor/EditorTestSupport.h"
#include "tools/editor/BotRuns.h"
#include "tools/editor/DocumentOps.h"
#include "tools/editor/EditorSession.h"
#include "tools/editor/MessageText.h"

namespace editor {
namespace {

namespace fs = std::filesystem;

// Copies of a numbered object keep its number whole.
TEST(EditorOps, CopiesAreNamedWithTheirNumberInBrackets) {
    // A name without a number takes the next free one: with Wall and Wall2 present, a copy of Wall
    // becomes Wall3. A name already ending in a number gets a bracketed counter instead, and
    // copying either Patroller2 or "Patroller2 (1)" moves on to (2).
    struct Case {
        std::vector<std::string> names;
        std::string copyOf, expected;
    } cases[] = {
        {{"Patroller"}, "Patroller", "Patroller2"},
        {{"Patroller2"}, "Patroller2", "Patroller2 (1)"},
        {{"Patroller2", "Patroller2 (1)"}, "Patroller2 (1)", "Patroller2 (2)"},
        {{"Patroller2", "Patroller2 (1)"}, "Patroller2", "Patroller2 (2)"},
        {{"Wall", "Wall2"}, "Wall", "Wall3"},
    };
    for (const Case& c : cases) {
        Json root = {{"name", "L"}, {"children", Json::array()}};
        for (const std::string& n : c.names) root["children"].push_back({{"name", n}});
        // The returned path is valid in the changed tree, so the copy is looked up there.
        const NodePath copy = Duplicate(root, *FindByName(root, c.copyOf));
        EXPECT_EQ(NodeAt(root, copy)->value("name", ""), c.expected) << c.copyOf;
    }
}

TEST(EditorOps, SwitchingOffAndOnAgainLeavesTheNodeAsItWas) {
    const Json original = Json::parse(R"({ "name": "L", "children": [ { "name": "Crate" } ] })");
    Json root = original;
    SetActive(root, {0}, false);
    EXPECT_EQ(root["children"][0]["active"], false);
    SetActive(root, {0}, true);
    // Comparing whole documents means switching on must remove the "active" key, not write true,
    // because the original never had one.
    EXPECT_EQ(root, original);
}

// A paste from another level: its own ids stay unique and its references point into the copy;
// references to objects this level does not have become none.
TEST(EditorOps, PasteGivesFreshIdsAndDropsReferencesOutOfTheLevel) {
    Json root =
        Json::parse(R"({ "name": "L", "children": [ { "name": "Guard", "id": "guard" } ] })");
    const Json copied = Json::parse(R"({ "name": "Guard", "id": "guard",
        "components": [ { "type": "PathManager", "waypoints": ["#guard", "#elsewhere"] } ] })");
    const NodePath at = Paste(root, {}, copied);
    const Json& pasted = *NodeAt(root, at);
    EXPECT_EQ(pasted["name"], "Guard2");
    EXPECT_EQ(pasted["id"], "guard2");
    // "#guard" follows the copy's new id, while "#elsewhere" matches no id here and is dropped
    // from the array, leaving one entry rather than a null.
    EXPECT_EQ(pasted["components"][0]["waypoints"], Json::array({"#guard2"}));
    EXPECT_THROW(Paste(root, {}, Json::array()), std::invalid_argument);
}

TEST(EditorOps, LongFieldsOfAMessageAreShortenedWithTheirLength) {
    const std::string base64(5000, 'A');
    // The 5000-character run keeps its first 40 characters, then an ellipsis in UTF-8 and the full
    // length; the words around it are untouched.
    EXPECT_EQ(ShortenLongFields("level.json: field bytes: " + base64 + " is not a navmesh"),
              "level.json: field bytes: " + std::string(40, 'A') +
                  "\xE2\x80\xA6 (5000 characters) is not a navmesh");
    EXPECT_EQ(ShortenLongFields("short words\nstay as\tthey are"),
              "short words\nstay as\tthey are");
}

// The bots play the level as the editor holds it, in the background, with the game itself.
// Every layer the game's objects stand on or its code puts them on has a name in the table,
// and masks read as those names.
TEST(EditorOps, LayersAndMasksReadAsTheNamesOfTheLayerTable) {
    engine::Runtime rt({.assetsDir = AssetsDir()});
    const auto table = engine::Resources::LoadOrThrow<engine::LayerNames>("Settings/Layers");
    // Seeded with the layers set from code, which the scan of the JSON files below cannot find.
    std::set<int> used = {0, game::HoldableObject::kObjectLayer,
                          game::HoldableObject::kMissionLayer, game::Door::kDoorLayer,
                          game::SetPhysicsLayersMatrix::kNoSelfCollisionLayer};
    // A std::function rather than auto, so that the lambda can capture itself by reference and
    // recurse.
    std::function<void(const Json&)> collect = [&](const Json& j) {
        if (j.is_object()) {
            if (auto l = j.find("layer"); l != j.end() && l->is_number_integer())
                used.insert(l->get<int>());
            for (const Json& v : j) collect(v);
        } else if (j.is_array()) {
            for (const Json& v : j) collect(v);
        }
    };
    for (const auto& e : fs::recursive_directory_iterator(AssetsDir()))
        if (e.path().extension() == ".json") collect(Json::parse(std::ifstream(e.path())));
    // EXPECT rather than ASSERT, so one run lists every unnamed layer.
    for (int layer : used) EXPECT_TRUE(table->IsNamed(layer)) << "layer " << layer;

    EXPECT_EQ(table->Name(10), "Walls");
    EXPECT_EQ(table->Name(31), "Layer 31");
    // 2560 is 2048 + 512, so bits 11 and 9 are set.
    EXPECT_EQ(table->MaskText(2560), "Characters, Objects");  // a guard's targets
    EXPECT_EQ(table->MaskText((1 << 5) | (1 << 10)), "Layer 5, Walls");
    // Bit 31 is the sign bit of an int, so a negative mask must still be read bit by bit.
    EXPECT_EQ(table->MaskText(1 << 31), "Layer 31");
    EXPECT_EQ(table->MaskText(0), "Nothing");
    EXPECT_EQ(table->MaskText(-1), "Everything");
}

TEST(BotRuns, BothBotsPlayTheOpenLevelInTheBackground) {
    engine::Runtime rt({.assetsDir = AssetsDir()});
    EditorSession session(rt);
    session.Open("Levels/Level1 Variant");
    BotRuns careful(TIPTOE_GAME_BINARY, AssetsDir(), 3600),
        careless(TIPTOE_GAME_BINARY, AssetsDir(), 3600);
    // Start returns an empty string on success and otherwise the error text. The flag picks the
    // careless bot, and the last argument is how many runs to play.
    ASSERT_EQ(careful.Start(session.Doc(), false, 2), "");
    ASSERT_EQ(careless.Start(session.Doc(), true, 1), "");
    EXPECT_TRUE(careful.Running());
    // Polls every 100 ms, for about 120 seconds at most, and stops early once both have finished.
    for (int i = 0; i < 1200 && (careful.Running() || careless.Running()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::vector<BotRun> runs = careful.Results();
    ASSERT_EQ(runs.size(), 2u);
    for (const BotRun& r : runs) {
        EXPECT_EQ(r.state, BotRun::State::Won) << r.seed << " " << r.error;
        EXPECT_GT(r.seconds, 0);
    }
    EXPECT_EQ(careful.Summary().rfind("careful bot: 2 of 2 won", 0), 0u) << careful.Summary();
    ASSERT_EQ(careless.Results().size(), 1u);
    // The careless bot may lose; only a run that ends as Failed breaks the test.
    EXPECT_NE(careless.Results()[0].state, BotRun::State::Failed) << careless.Results()[0].error;
    EXPECT_EQ(careless.Summary().rfind("careless bot: ", 0), 0u);

    BotRuns missing("/nonexistent/tiptoe", AssetsDir());
    EXPECT_NE(missing.Start(session.Doc(), false, 1).find("/nonexistent/tiptoe is missing"),
              std::string::npos);
}

TEST(BotRuns, TheResultLineIsReadForItsLevelOnly) {
    BotRun run;
    EXPECT_FALSE(ReadBotResult(
        "Autoplay: level 2, seed 1, won, lives lost 0, continues 0, game overs 0, 12 s\n", 3, run));
    ASSERT_TRUE(
        ReadBotResult("x\nAutoplay: level 3, seed 4, careless, lost, lives lost 4, "
                      "continues 1, game overs 1, 40 s\n",
                      3, run));
    EXPECT_EQ(run.state, BotRun::State::Lost);
    EXPECT_EQ(run.livesLost, 4);
    EXPECT_EQ(run.seconds, 40);
    // A stalled run counts as Lost.
    ASSERT_TRUE(
        ReadBotResult("Autoplay: level 3, seed 2, straight, stalled, lives lost 1, "
                      "continues 0, game overs 0, 31 s\n",
                      3, run));
    EXPECT_EQ(run.state, BotRun::State::Lost);
}

}  // namespace
}  // namespace editor
