#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Asset.h"
#include "engine/core/Runtime.h"
#include "tests/tools/editor/EditorTestSupport.h"
#include "tools/editor/EditorSession.h"
#include "tools/editor/NewLevel.h"
#include "tools/editor/Recovery.h"

namespace editor {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A resources folder with a Levels folder holding one small level, removed afterwards.
struct LevelsDir {
    LevelsDir() {
        dir = fs::temp_directory_path() / ("tiptoe-recovery-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "Levels");
        level = (dir / "Levels" / "Level1 Variant.json").string();
        std::ofstream(level) << "{\n \"name\": \"Level1\",\n \"children\": []\n}\n";
    }
    ~LevelsDir() { fs::remove_all(dir); }
    fs::path dir;
    std::string level;
};

void AddChild(LevelDocument& doc, const std::string& name) {
    doc.Edit([&](Json& r) { r["children"].push_back({{"name", name}}); });
}

// The copy is written once the changes are `interval` old, holds what the editor holds, and
// goes with a save; an unchanged document never writes one.
TEST(Recovery, CopyFollowsUnsavedChangesAndGoesWithTheSave) {
    LevelsDir d;
    LevelDocument doc = LevelDocument::Load(d.level);
    RecoveryKeeper keeper(30);
    const std::string copy = RecoveryFileOf(d.level);
    EXPECT_EQ(keeper.Tick(&doc, 0), "");
    EXPECT_EQ(keeper.Tick(&doc, 100), "");
    EXPECT_FALSE(fs::exists(copy));

    AddChild(doc, "Crate");
    EXPECT_EQ(keeper.Tick(&doc, 100), "");  // the clock starts at the first change it sees
    EXPECT_EQ(keeper.Tick(&doc, 129), "");
    EXPECT_EQ(keeper.Tick(&doc, 130), copy);
    EXPECT_EQ(Read(copy), doc.Text());
    EXPECT_EQ(keeper.Tick(&doc, 200), "");  // nothing new since

    AddChild(doc, "Wall");
    EXPECT_EQ(keeper.Tick(&doc, 201), "");
    EXPECT_EQ(keeper.Tick(&doc, 231), copy);
    EXPECT_NE(Read(copy).find("Wall"), std::string::npos);
    EXPECT_NE(Read(d.level).find("children\": []"), std::string::npos);  // the level untouched

    doc.Save();
    keeper.Forget(doc);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_EQ(keeper.Tick(&doc, 500), "");
}

// A copy left behind is found and taken back as changes over the file: an undo gives the
// file, a save writes the copy's contents. A copy of a level never saved comes back as one.
TEST(Recovery, LeftCopiesAreFoundAndRestoredAsUnsavedChanges) {
    LevelsDir d;
    {
        LevelDocument doc = LevelDocument::Load(d.level);
        AddChild(doc, "Crate");
        RecoveryKeeper keeper(1);
        keeper.Tick(&doc, 0);
        ASSERT_NE(keeper.Tick(&doc, 1), "");
        // The editor is killed here: nothing removes the copy.
    }
    const std::string fresh = (d.dir / "Levels" / "Level2 Variant.json").string();
    WriteFileAtomically(RecoveryFileOf(fresh), NewLevelText("Level2"));

    const std::vector<RecoveryCopy> copies = FindRecoveryCopies(d.dir.string());
    ASSERT_EQ(copies.size(), 2u);
    for (const RecoveryCopy& c : copies) {
        LevelDocument doc = Recover(c);
        EXPECT_TRUE(doc.Dirty());
        EXPECT_EQ(doc.File(), c.level);
        if (c.level == d.level) {
            EXPECT_FALSE(doc.NeverSaved());
            EXPECT_EQ(doc.Root()["children"][0]["name"], "Crate");
            ASSERT_TRUE(doc.Undo());
            EXPECT_EQ(doc.Text(), Read(d.level));
        } else {
            EXPECT_TRUE(doc.NeverSaved());
            EXPECT_FALSE(fs::exists(c.level));
            doc.Save();
            EXPECT_EQ(Json::parse(Read(c.level)), Json::parse(NewLevelText("Level2")));
        }
    }
    // A copy that is not JSON is refused with its name.
    std::ofstream(RecoveryFileOf(d.level)) << "{ broken";
    try {
        Recover({d.level, RecoveryFileOf(d.level), ""});
        FAIL() << "a broken copy was taken";
    } catch (const engine::AssetError& e) {
        EXPECT_NE(std::string(e.what()).find(".recovery: malformed JSON"), std::string::npos);
    }
}

// New level: the next free number (a recovery copy of an unsaved new level holds its number),
// an empty room that builds and is baked, unsaved until its first save.
TEST(NewLevel, NextFreeNumberAndABakedRoomThatIsNotOnDiskYet) {
    LevelsDir d;
    EXPECT_EQ(fs::path(NextFreeLevelFile(d.dir.string())).filename(), "Level2 Variant.json");
    std::ofstream(RecoveryFileOf((d.dir / "Levels" / "Level2 Variant.json").string())) << "{}";
    EXPECT_EQ(fs::path(NextFreeLevelFile(d.dir.string())).filename(), "Level3 Variant.json");
    EXPECT_EQ(LevelNumberOf("/x/Levels/Level31 Variant.json"), 31);
    EXPECT_EQ(LevelNumberOf("/x/Levels/Level31 Variant.json.recovery"), std::nullopt);
    EXPECT_EQ(LevelNumberOf("/x/Levels/My room.json"), std::nullopt);
    // The Open menu: by number, others after, broken files with their reason.
    std::ofstream(d.dir / "Levels" / "Level10 Variant.json") << "{}";
    std::ofstream(d.dir / "Levels" / "Cellar.json") << "{ \"name\": ";
    const std::vector<LevelFile> files = LevelFiles(d.dir.string());
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].path, "Levels/Level1 Variant");
    EXPECT_EQ(files[1].path, "Levels/Level10 Variant");
    EXPECT_EQ(files[2].path, "Levels/Cellar");
    EXPECT_EQ(files[0].error, "");
    EXPECT_EQ(files[2].error.rfind("not JSON: ", 0), 0u);
    fs::remove(d.dir / "Levels" / "Level10 Variant.json");
    fs::remove(d.dir / "Levels" / "Cellar.json");

    engine::Runtime rt({.assetsDir = AssetsDir()});
    EditorSession session(rt);
    const std::string file = (d.dir / "Levels" / "Level3 Variant.json").string();
    session.NewLevel(file);
    EXPECT_TRUE(session.Doc().NeverSaved());
    EXPECT_TRUE(session.Doc().Dirty());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(session.Doc().Root()["name"], "Level3");
    EXPECT_FALSE(session.StoredNavmesh().empty());
    ASSERT_TRUE(FindByName(session.Doc().Root(), "Player"));
    ASSERT_TRUE(FindByName(session.Doc().Root(), "Crate"));
    ASSERT_TRUE(FindByName(session.Doc().Root(), "CratePlace"));
    // Saved under any name: the document is then that file.
    const std::string other = (d.dir / "Levels" / "Cellar.json").string();
    session.Save(other);
    EXPECT_FALSE(session.Doc().Dirty());
    EXPECT_EQ(session.Doc().File(), other);
    EXPECT_EQ(Json::parse(Read(other)), session.Doc().Root());
}

}  // namespace
}  // namespace editor
