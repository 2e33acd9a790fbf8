#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshWorld.h"
#include "engine/physics/BoxCollider.h"
#include "game/level/Level.h"
#include "tools/editor/EditScript.h"
#include "tools/editor/EditorSession.h"

namespace editor {
namespace {

namespace fs = std::filesystem;
using engine::Vector3;

// A copy of the game's resources to edit, removed afterwards.
struct AssetsCopy {
    AssetsCopy() {
        const char* env = std::getenv("TIPTOE_ASSETS");
        dir = fs::temp_directory_path() / ("tiptoe-edit-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::copy(env ? env : TIPTOE_SOURCE_DIR "/assets", dir, fs::copy_options::recursive);
    }
    ~AssetsCopy() { fs::remove_all(dir); }
    std::string Script(const std::string& text) const {
        const std::string file = (dir / "edit.txt").string();
        std::ofstream(file) << text;
        return file;
    }
    fs::path dir;
};

// Path length and whether any leg of it crosses the box [lo, hi] on the ground plane.
bool CrossesBox(const std::vector<Vector3>& path, Vector3 lo, Vector3 hi) {
    for (size_t i = 0; i + 1 < path.size(); ++i)
        for (int s = 0; s <= 50; ++s) {
            const Vector3 p = glm::mix(path[i], path[i + 1], s / 50.0f);
            if (p.x > lo.x && p.x < hi.x && p.z > lo.z && p.z < hi.z) return true;
        }
    return false;
}

float Length(const std::vector<Vector3>& path) {
    float l = 0;
    for (size_t i = 0; i + 1 < path.size(); ++i) l += glm::distance(path[i], path[i + 1]);
    return l;
}

// Level 1 with a wall dropped, moved, the navmesh baked and the level saved: the game's
// resources load it with the wall where it was put, and paths go round the wall.
TEST(EditScript, DropMoveBakeSaveMakesAWallThePathsGoRound) {
    AssetsCopy assets;
    {
        engine::Runtime rt({.assetsDir = assets.dir.string()});
        EditorSession session(rt);
        std::ostringstream log;
        const std::string error =
            RunEditScript(session,
                          assets.Script("# a wall across the middle of level 1\n"
                                        "open Levels/Level1 Variant\n"
                                        "drop Walls/Wall 0 1\n"
                                        "move -1 0\n"
                                        "bake\n"
                                        "save\n"),
                          log);
        ASSERT_EQ(error, "");
        EXPECT_NE(log.str().find("tiptoe-edit: bake"), std::string::npos);
    }
    engine::Runtime rt({.assetsDir = assets.dir.string()});
    auto level = rt.GetResources().LoadTemplate("Levels/Level1 Variant");
    ASSERT_TRUE(level);
    engine::Transform* wall = level->Root()->GetTransform()->Find("Wall");
    ASSERT_NE(wall, nullptr);
    EXPECT_NEAR(glm::distance(wall->Position(), Vector3(-1, 0, 0)), 0, 1e-4);
    ASSERT_NE(wall->GetSceneObject()->GetComponent<engine::BoxCollider>(), nullptr);

    auto& nav = rt.Get<engine::NavMeshWorld>();
    ASSERT_TRUE(nav.LoadFromBase64(level->Root()->GetComponent<game::Level>()->bytes, "Level1"));
    nav.FinishTileUpdates();
    // From in front of the wall to behind it: the straight line would cross it.
    const Vector3 from(-2, 0, -3), to(-2, 0, 3);
    const auto path = nav.FindPath(from, to);
    ASSERT_GE(path.size(), 3u);
    EXPECT_LT(glm::distance(path.back(), to), 0.2f);
    EXPECT_FALSE(CrossesBox(path, {-3, 0, -0.2f}, {1, 0, 0.2f}));
    EXPECT_GT(Length(path), 6.5f);
}

TEST(EditScript, AFaultyLineNamesTheFileAndLineAndSavesNothing) {
    AssetsCopy assets;
    const fs::path level = assets.dir / "Levels" / "Level1 Variant.json";
    const auto before = fs::last_write_time(level);
    engine::Runtime rt({.assetsDir = assets.dir.string()});
    EditorSession session(rt);
    std::ostringstream log;
    const std::string script =
        assets.Script("open Levels/Level1 Variant\ndrop Walls/NoSuchWall 0 1\nsave\n");
    const std::string error = RunEditScript(session, script, log);
    EXPECT_EQ(error.rfind(script + ":2: ", 0), 0u) << error;
    EXPECT_NE(error.find("NoSuchWall"), std::string::npos) << error;
    EXPECT_EQ(fs::last_write_time(level), before);
    // With nothing selected, a turn says what to do first.
    EXPECT_NE(RunEditScript(session, assets.Script("turn 90\n"), log).find("select an object"),
              std::string::npos);
}

}  // namespace
}  // namespace editor
