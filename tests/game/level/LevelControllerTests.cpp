/*
 * Checks how a stored level number becomes a level to play, against temporary folders of numbered
 * level files. LevelController reads the number from Prefs, takes it as it is while that level
 * exists, and past the last level goes back by twenties, keeping count of the passes. The tests
 * also cover bad stored values, missing and broken files, and the win that moves the number on.
 * Chooser supplies the runtime, the event bus and the controller.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "game/core/EventManager.h"
#include "game/level/Level.h"
#include "game/level/LevelController.h"

using namespace engine;
using namespace game;
namespace fs = std::filesystem;

namespace {

// A resources root with levels 1..count.
std::string MakeLevels(int count) {
    std::string dir = ::testing::TempDir() + "/levels_" + std::to_string(count);
    // The folder is shared by tests with the same count and reused if its last level exists. Files
    // are written in rising order, so the last one stands for the whole set. Tests must not change
    // this folder; one that needs other files copies it first.
    if (fs::exists(dir + "/Levels/Level" + std::to_string(count) + " Variant.json")) return dir;
    fs::create_directories(dir + "/Levels");
    for (int i = 1; i <= count; ++i)
        std::ofstream(dir + "/Levels/Level" + std::to_string(i) + " Variant.json")
            << R"({"name": "Level)" << i << R"(", "components": [{"type": "Level"}]})";
    return dir;
}

struct Chooser {
    Runtime rt;
    EventManager* bus;
    LevelController* levels;
    explicit Chooser(int count) : rt({.assetsDir = MakeLevels(count)}) {
        bus = SceneObject::Create("bus")->AddComponent<EventManager>();
        levels = SceneObject::Create("levels")->AddComponent<LevelController>();
    }
    std::string Load(int levelIndex) {
        // Stores the number as saved progress and then asks for the level, as a start of the game
        // would.
        LevelController::OverrideCurrentPrefsIndex(levelIndex);
        Level* l = levels->GetCurrentLevel();
        return l ? l->GetName() : "none";
    }
};

}  // namespace

TEST(LevelController, ANewPlayerGetsLevelOne) {
    Chooser c(3);
    LogCapture log;
    Level* level = c.levels->GetCurrentLevel();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GetName(), "Level1");
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"Current level index = 1", "Load level index = 1",
                                        "Pass level iterations = 0"}));
}

TEST(LevelController, FiftyLevelsRepeatTheLastTwenty) {
    Chooser c(50);
    struct Case {
        int index;
        const char* loads;
        int passesAfter;
    };
    // Numbers past 50 drop by 20 until they fit: 51 - 20 = 31 and 70 - 20 = 50 after one pass, 71
    // - 40 = 31 after two.
    for (Case k :
         {Case{50, "Level50", 0}, {51, "Level31", 1}, {70, "Level50", 1}, {71, "Level31", 2}}) {
        EXPECT_EQ(c.Load(k.index), k.loads) << k.index;
        EXPECT_EQ(LevelController::PassLevelInterations(), k.passesAfter) << k.index;
    }
}

TEST(LevelController, TenLevelsWithATwentyStepFallBackToLevelOne) {
    Chooser c(10);
    // 11 - 20 = -9 lies below the first level, so level 1 is loaded and one pass is counted. The
    // numbers up to 21 also end at 1 or below, and 22 - 20 = 2 is the first to reach another
    // level.
    EXPECT_EQ(c.Load(11), "Level1");
    EXPECT_EQ(LevelController::PassLevelInterations(), 1);
    for (int i = 12; i <= 21; ++i) EXPECT_EQ(c.Load(i), "Level1") << i;
    EXPECT_EQ(c.Load(22), "Level2");
    EXPECT_EQ(LevelController::PassLevelInterations(), 1);
}

TEST(LevelController, StoredNumbersBelowOneLoadLevelOne) {
    Chooser c(3);
    EXPECT_EQ(c.Load(0), "Level1");
    EXPECT_EQ(c.Load(-5), "Level1");
    // Text under a key that is read as a number must also lead to level 1.
    Prefs::Current().SetString("LevelIndex", "three");
    EXPECT_EQ(c.levels->GetCurrentLevel()->GetName(), "Level1");
}

TEST(LevelController, NoLevelsAtAllIsOneErrorAndNone) {
    Chooser c(0);
    LogCapture log;
    // 45 is far from 1, yet the single error names level 1: that is the last file tried before
    // giving up.
    LevelController::OverrideCurrentPrefsIndex(45);
    EXPECT_EQ(c.levels->GetCurrentLevel(), nullptr);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("Levels/Level1 Variant"), std::string::npos);
}

TEST(LevelController, ABrokenLevelIsReportedAndTheProgressStays) {
    Chooser c(3);
    const std::string broken = ::testing::TempDir() + "/levels_broken";
    // fs::copy is given no overwrite option and would throw on files left by an earlier run.
    fs::remove_all(broken);
    fs::copy(c.rt.GetResources().Root(), broken, fs::copy_options::recursive);
    // Opening the stream truncates the copied file. The JSON itself is valid, but steps is a
    // number where a list belongs.
    std::ofstream(broken + "/Levels/Level2 Variant.json")
        << R"({"name": "Level2", "components": [{"type": "Level", "steps": 5}]})";
    // A second runtime on the broken folder, made while the first is still alive; the objects
    // created below belong to this one, as the path in the error shows.
    Runtime rt({.assetsDir = broken});
    SceneObject::Create("bus")->AddComponent<EventManager>();
    auto* levels = SceneObject::Create("levels")->AddComponent<LevelController>();
    LevelController::OverrideCurrentPrefsIndex(2);
    LogCapture log;
    EXPECT_EQ(levels->GetCurrentLevel(), nullptr);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(
        log.Errors()[0].find("Level 2 is broken: " + broken + "/Levels/Level2 Variant.json: "),
        std::string::npos)
        << log.Errors()[0];
    // Neither the number nor the pass count moves, so the same level is tried again at the next
    // start.
    EXPECT_EQ(LevelController::CurrentLevelIndex(), 2);
    EXPECT_EQ(LevelController::PassLevelInterations(), 0);
}

TEST(LevelController, HugeAndTamperedNumbersNeitherOverflowNorWalk) {
    Chooser c(50);
    LogCapture log;
    // From a number far past the last level straight to its place in the cycle of 31..50.
    EXPECT_EQ(c.Load(LevelController::kMaxLevelIndex), "Level40");
    // Going down 20 at a time with three lines for each try would log far more than six, so this
    // count proves the direct jump.
    EXPECT_EQ(log.Lines().size(), 6u);  // two tries of three lines
    // The level loaded is the number less 20 for each pass, so ending at 40 gives (number - 40) /
    // 20 passes.
    EXPECT_EQ(LevelController::PassLevelInterations(), (LevelController::kMaxLevelIndex - 40) / 20);
    struct Case {
        const char* key;
        int stored;
        int (*read)();
        int expected;
    };
    for (Case k : {Case{"LevelIndex", INT_MAX, LevelController::CurrentLevelIndex,
                        LevelController::kMaxLevelIndex},
                   {"LevelIndex", -5, LevelController::CurrentLevelIndex, 1},
                   {"PassLevelsInteration", -5, LevelController::PassLevelInterations, 0}}) {
        Prefs::Current().SetInt(k.key, k.stored);
        LogCapture one;
        EXPECT_EQ(k.read(), k.expected) << k.key << " " << k.stored;
        EXPECT_EQ(one.Errors().size(), 1u) << k.key << " " << k.stored;
    }
    {
        // A start reads the number several times: the clamp is said once.
        LogCapture again;
        // The number last stored under LevelIndex is -5, which the loop above has already had
        // reported, so four more reads add no error.
        for (int i = 0; i < 4; ++i) LevelController::CurrentLevelIndex();
        EXPECT_TRUE(again.Errors().empty());
    }
    // A win at the highest number stays there instead of wrapping round.
    Prefs::Current().SetInt("LevelIndex", INT_MAX);
    // Adding 1 to INT_MAX would overflow a signed int, so the number has to be clamped before the
    // win is stored.
    c.bus->InvokeEvent("OnWin");
    EXPECT_EQ(Prefs::Current().GetInt("LevelIndex"), LevelController::kMaxLevelIndex);
}

TEST(LevelController, TheWinStoresTheNextNumberBeforeLaterListeners) {
    Chooser c(3);
    int seen = 0;
    // Added after Chooser has created the controller, so the controller's own handler runs first
    // and this listener reads 1 + 1 = 2.
    c.bus->AddListener("OnWin",
                       Delegate<void()>([&] { seen = LevelController::CurrentLevelIndex(); }));
    c.bus->InvokeEvent("OnWin");
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(LevelController::CurrentLevelIndex(), 2);
}

TEST(Level, DataOfEmptyAndBrokenBytes) {
    Runtime rt;
    auto* level = SceneObject::Create("L")->AddComponent<Level>();
    EXPECT_TRUE(level->Data().empty());
    // Four base64 characters carry three bytes; the bits of A, A, E, C are 000000 000000 000100
    // 000010, which regroup to 0, 1, 2.
    level->bytes = "AAEC";
    EXPECT_EQ(level->Data(), (std::vector<std::uint8_t>{0, 1, 2}));
    // Spaces and the exclamation mark lie outside the base64 alphabet, so decoding throws instead
    // of returning part of the data.
    level->bytes = "not base64!";
    EXPECT_THROW(level->Data(), LevelDataFormatError);
}
