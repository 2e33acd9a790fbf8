/*
 * Checks how GameController counts lives and ends a run, using an event bus and a controller with
 * no level. The fixture records the events it hears as strings in one list, so a test can compare
 * both what was announced and in which order. Tests clear that list after their own setup, so that
 * it holds just the events of the calls under test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "game/core/EventManager.h"
#include "game/level/GameController.h"

using namespace engine;
using namespace game;

namespace {
// A controller without a level: lives and run state only.
struct Lives : ::testing::Test {
    // Declared first because members are initialised in order, and the two objects below are
    // created in this runtime.
    Runtime rt;
    EventManager* bus = SceneObject::Create("bus")->AddComponent<EventManager>();
    GameController* gc = SceneObject::Create("gc")->AddComponent<GameController>();
    std::vector<std::string> heard;
    void SetUp() override {
        for (const char* e : {"OnLoseLife", "OnFail", "OnWin"})
            bus->AddListener(e, Delegate<void()>([this, e] { heard.push_back(e); }));
        bus->AddListener<int>("OnLivesCountChanged",
                              std::function<void(int)>([this](int n) { heard.push_back("lives " + std::to_string(n)); }));
        // Starts each test at full lives; the clear drops the announcement this write causes.
        gc->SetLivesCount(gc->maxLivesCount);
        heard.clear();
    }
};
}  // namespace

TEST_F(Lives, WritesAreClampedAndAlwaysAnnounced) {
    struct Case {
        int write;
        int stored;
    };
    for (Case c : {Case{10, 3}, {-2, 0}, {2, 2}}) {
        heard.clear();
        gc->SetLivesCount(c.write);
        EXPECT_EQ(gc->LivesCount(), c.stored);
        EXPECT_EQ(heard, (std::vector<std::string>{"lives " + std::to_string(c.stored)})) << c.write;
    }
    gc->SetLivesCount(3);
    heard.clear();
    gc->AddLife();  // at full lives: unchanged, still announced
    EXPECT_EQ(heard, (std::vector<std::string>{"lives 3"}));
}

TEST_F(Lives, TheLastLifeFailsOnceAndLaterHitsDoNothing) {
    gc->SetLivesCount(1);
    heard.clear();
    gc->LoseLife();
    // The count is already 0, so this call adds no event: the list still holds one \"lives 0\",
    // one OnLoseLife and one OnFail.
    gc->LoseLife();  // a second hit in the same frame
    EXPECT_EQ(heard, (std::vector<std::string>{"lives 0", "OnLoseLife", "OnFail"}));
    EXPECT_EQ(gc->LivesCount(), 0);
}

TEST_F(Lives, NoLifeIsLostAfterTheWin) {
    // Starts as GameFinish, so reading Menu below proves that the listener ran.
    GameController::GameStateType seen = GameController::GameStateType::GameFinish;
    bus->AddListener("OnWin", Delegate<void()>([&] { seen = gc->GameState; }));
    gc->IsLevelLoaded = true;
    gc->UpdateInfo();  // no steps: the level is won
    EXPECT_EQ(seen, GameController::GameStateType::Menu);  // listeners see the state before
    EXPECT_EQ(gc->GameState, GameController::GameStateType::GameFinish);
    heard.clear();
    gc->LoseLife();
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(gc->LivesCount(), 3);
}

TEST_F(Lives, UpdateInfoBeforeALevelLoadsDoesNothing) {
    gc->UpdateInfo();
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(gc->GameState, GameController::GameStateType::Menu);
}
