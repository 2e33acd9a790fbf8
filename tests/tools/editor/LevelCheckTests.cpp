#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Runtime.h"
#include "tests/tools/editor/EditorTestSupport.h"
#include "tools/editor/EditorSession.h"
#include "tools/editor/LevelCheck.h"

namespace editor {
namespace {

namespace fs = std::filesystem;

std::string Texts(const std::vector<Finding>& findings) {
    std::string all;
    for (const Finding& f : findings) all += f.text + "\n";
    return all;
}

struct Level1 {
    Level1() : rt({.assetsDir = AssetsDir()}), session(rt) {
        session.Open("Levels/Level1 Variant");
    }
    NodePath Node(const std::string& name) { return *FindByName(session.Doc().Root(), name); }
    engine::Runtime rt;
    EditorSession session;
};

TEST(LevelCheck, TheFirstLevelAsShippedHasNothingToReport) {
    Level1 l;
    EXPECT_EQ(Texts(CheckLevel(l.session)), "");
}

// Each edit breaks one thing; the check names it and blames the object that does.
TEST(LevelCheck, EachFaultIsFoundWithItsCulprit) {
    struct Case {
        const char* what;
        std::function<void(Level1&)> edit;
        const char* finding;
        const char* culprit;  // the name of the node a click selects, or "" for the level
    } cases[] = {
        {"a wall dropped after the bake",
         [](Level1& l) {
             ASSERT_EQ(l.session.Drop("Walls/Wall", {0, 0, 1}), "");
         },
         "the navmesh is older than the colliders", ""},
        {"the crate carried out of the room",
         [](Level1& l) {
             l.session.selection = l.Node("Crate");
             ASSERT_EQ(l.session.MoveSelection({9, 0, 1.5f}), "");
         },
         "object Crate cannot be reached", "Crate"},
        {"the crate deleted",
         [](Level1& l) {
             l.session.selection = l.Node("Crate");
             ASSERT_EQ(l.session.DeleteSelection(), "");
         },
         "mission step 1 (Crate) has 1 place(s) but 0 object(s)", ""},
        {"the place deleted",
         [](Level1& l) {
             l.session.selection = l.Node("CratePlace");
             ASSERT_EQ(l.session.DeleteSelection(), "");
         },
         "mission step 1 (Crate) has no place of its kind", ""},
        // The camera shows a room of the usual depth whole; one far deeper than the view is
        // followed from the player's end, and its far end starts under the HUD.
        {"the crate at the far end of a room deeper than the view, under the HUD",
         [](Level1& l) {
             ASSERT_EQ(l.session.Drop("Walls/Wall", {0, 0, 26}), "");
             l.session.selection = l.Node("Crate");
             ASSERT_EQ(l.session.MoveSelection({-1.5f, 0, 20}), "");
         },
         "object Crate is under the HUD as the level starts", "Crate"},
        {"a watcher facing the player's start",
         [](Level1& l) {
             ASSERT_EQ(l.session.Drop("Guards/Watcher", {0, 0, -2}, 0, 180), "");
         },
         "Watcher's view cone covers the player's start", "Watcher"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Level1 l;
        c.edit(l);
        const std::vector<Finding> found = CheckLevel(l.session);
        const Finding* hit = nullptr;
        for (const Finding& f : found)
            if (f.text.find(c.finding) != std::string::npos) hit = &f;
        ASSERT_NE(hit, nullptr) << Texts(found);
        ASSERT_TRUE(hit->node);
        if (*c.culprit)
            EXPECT_EQ(*hit->node, l.Node(c.culprit));
        else
            EXPECT_EQ(*hit->node, NodePath{});
    }
}

// A watcher behind a wall, or looking away, does not see the start.
TEST(LevelCheck, AConeThatLooksAwayOrHitsAWallIsNoFinding) {
    for (float yaw : {0.0f, 90.0f, 180.0f}) {
        Level1 l;
        ASSERT_EQ(l.session.Drop("Guards/Watcher", {0, 0, -2}, 0, yaw), "");
        if (yaw == 180.0f) {
            ASSERT_EQ(l.session.Drop("Walls/Wall", {0, 0, -3.3f}), "");
        }
        EXPECT_EQ(Texts(CheckLevel(l.session)).find("cone"), std::string::npos) << yaw;
    }
}

// A delete that clears a reference elsewhere: the check lists the field, blaming its owner.
TEST(LevelCheck, ReferencesClearedByADeleteAreListedUntilTheSave) {
    engine::Runtime rt({.assetsDir = AssetsDir()});
    EditorSession session(rt);
    const std::string file =
        (fs::temp_directory_path() / ("tiptoe-check-" + std::to_string(getpid()) + ".json"))
            .string();
    std::ofstream(file) << R"({ "name": "Refs", "children": [
      { "name": "First" },
      { "name": "Path", "children": [ { "name": "P0", "id": "p0" } ] },
      { "name": "Other", "components": [ { "type": "PathManager", "waypoints": ["#p0"] } ] } ] })";
    session.Open(file);
    session.selection = NodePath{1};
    ASSERT_EQ(session.DeleteSelection(), "");
    session.selection = NodePath{0};
    ASSERT_EQ(session.DeleteSelection(), "");  // the owner moves up: the finding follows it
    const std::vector<Finding> found = CheckLevel(session);
    const Finding* hit = nullptr;
    for (const Finding& f : found)
        if (f.text == "Other: PathManager.waypoints was cleared by a delete") hit = &f;
    ASSERT_NE(hit, nullptr) << Texts(found);
    EXPECT_EQ(hit->node, NodePath{0});
    session.Save();
    EXPECT_EQ(Texts(CheckLevel(session)).find("cleared"), std::string::npos);
    fs::remove(file);
}

}  // namespace
}  // namespace editor
