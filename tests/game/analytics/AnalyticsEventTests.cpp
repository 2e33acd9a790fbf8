/*
 * Turns game events into text rows and compares them with what the analytics code has stored. A
 * Game fixture seeds the prefs, builds the bus, level controller and handler, and steps once,
 * which leaves one GameStarted row. Tests then fire OnWin on the bus or call the manager directly,
 * and read the outbox back as strings. A captured log covers what the rows cannot show, such as
 * errors and skipped sends.
 */
#include <gtest/gtest.h>

#include "engine/analytics/AnalyticsSystem.h"
#include "engine/analytics/AttributionTracker.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "game/analytics/AdjustInitializer.h"
#include "game/analytics/AnalyticsEventHandler.h"
#include "game/analytics/AnalyticsEventManager.h"
#include "game/core/EventManager.h"
#include "game/level/LevelController.h"
#include "game/shop/ShopPanel.h"

using namespace engine;
using namespace game;

namespace {
// The bus, the level controller and the handler, as the main scene has them, started.
struct Game {
    // Declared before the reference below, since members are initialised in this order and the
    // reference is taken from the runtime.
    Runtime rt;
    AnalyticsSystem& analytics = rt.Get<AnalyticsSystem>();
    explicit Game(int levelIndex = 4, int coins = 120) {
        // Stored before any component exists, because the start-up event already carries both: its
        // row reads GameStarted@4:120.
        rt.GetPrefs().SetInt("LevelIndex", levelIndex);
        rt.GetPrefs().SetInt("Coins", coins);
        SceneObject::Create("bus")->AddComponent<EventManager>();
        SceneObject::Create("levels")->AddComponent<LevelController>();
        SceneObject::Create("analytics")->AddComponent<AnalyticsEventHandler>();
        rt.Step(0.02f);
    }
    // sink/name=value@level:balance for every stored row.
    std::vector<std::string> Rows() {
        std::vector<std::string> out;
        // Rows come oldest first, so tests can pick them by index, and at most 100 are read.
        // Optional parts that are absent leave no mark, and values lose their fraction: 2.0 prints
        // as 2.
        for (const AnalyticsEvent& e : analytics.GetOutbox().Oldest(100)) {
            std::string row = e.sink + "/" + e.name;
            if (e.value) row.append("=").append(std::to_string(static_cast<int>(*e.value)));
            if (e.level) row.append("@").append(std::to_string(*e.level));
            if (e.balance) row.append(":").append(std::to_string(static_cast<int>(*e.balance)));
            out.push_back(row);
        }
        return out;
    }
};
}  // namespace

// Winning level 4 with 120 coins: the level controller has already moved on to 5.
TEST(AnalyticsEventHandler, AWinSendsLevelCompleteWithTheBalanceAndTheNextLevel) {
    Game game;
    LogCapture log;
    EventManager::Instance()->InvokeEvent("OnWin");
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"SEND EVENT LevelComplete", "Sent LevelComplete5"}));
    // One win makes two rows: app_events gets the balance as its value, the publisher gets the new
    // level index.
    EXPECT_EQ(game.Rows(), (std::vector<std::string>{"publisher/GameStarted@4:120",
                                                     "app_events/LevelComplete=120@5:120",
                                                     "publisher/LevelIndex=5@5:120"}));
}

// With the shop in the scene its live balance counts, not the stored one.
// Before the shop has read the stored balance (the first events of a start come before it),
// the stored count stands in, never the shop's 0.
TEST(AnalyticsEventHandler, TheBalanceIsTheShopsWhenThereIsOne) {
    Game game;
    // Not stepped yet, so the shop exists but has not loaded its coins when the first win fires.
    auto* shop = SceneObject::Create("shop")->AddComponent<ShopPanel>();
    EventManager::Instance()->InvokeEvent("OnWin");
    EXPECT_EQ(game.Rows()[1], "app_events/LevelComplete=120@5:120");
    game.rt.Step(0.02f);  // the shop starts and loads
    shop->SetCoins(75);
    EventManager::Instance()->InvokeEvent("OnWin");
    // Row 0 is GameStarted and each win adds two, so the second win's app_events row is at 3, one
    // level further on.
    EXPECT_EQ(game.Rows()[3], "app_events/LevelComplete=75@6:75");
}

TEST(AnalyticsEventManager, AnUninitialisedAppEventsServiceIsLoggedAndThePublisherStillHears) {
    Game game;
    game.analytics.AppEvents().Shutdown();
    LogCapture log;
    EventManager::Instance()->InvokeEvent("OnWin");
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "SEND EVENT LevelComplete",
                               "Cant send event causethe app events service is not initialised",
                               "Sent LevelComplete5"}));
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(game.Rows().back(), "publisher/LevelIndex=5@5:120");

    // The publisher's failures are swallowed whole; so is a first value that is no number.
    game.analytics.AppEvents().Initialize();
    // With the publisher down, Plain may leave only its app_events row, whose value is the 2
    // passed in and not the parameter's 1.
    game.analytics.Publisher().Shutdown();
    AnalyticsEventManager::SendEvent("Plain", 2.f,
                                     AnalyticsEventManager::GetParameterDictionary("k", 1));
    game.analytics.Publisher().Initialize();
    AnalyticsEventManager::SendEvent("Texted", std::nullopt,
                                     AnalyticsEventManager::GetParameterDictionary("k", "abc"));
    AnalyticsEventManager::SendEvent("Bare");
    std::vector<std::string> rows = game.Rows();
    // The three rows must be adjacent at the end: a publisher row for any of these sends would
    // push one of them out.
    EXPECT_EQ(std::vector<std::string>(rows.end() - 3, rows.end()),
              (std::vector<std::string>{"app_events/Plain=2@5:120", "app_events/Texted@5:120",
                                        "app_events/Bare@5:120"}));
    EXPECT_TRUE(log.Contains("Sent Textedabc"));
    EXPECT_TRUE(log.Contains("Sent Bare"));
}

TEST(AdjustInitializer, StartsAttributionOnAnAdjustObjectWithTheAndroidToken) {
    Game game;
    auto* init = SceneObject::Create("init")->AddComponent<AdjustInitializer>();
    // The tokens are set after the component is added and before the step, which is when they are
    // used.
    init->androidToken = "droid";
    init->iosToken = "apple";
    game.rt.Step(0.02f);
    SceneObject* adjust = nullptr;
    // The tracker sits on a root object of its own, so it is looked up by name among the roots.
    for (SceneObject* root : game.rt.GetScene().Roots())
        if (root->GetName() == "Adjust") adjust = root;
    ASSERT_NE(adjust, nullptr);
    ASSERT_NE(adjust->GetComponent<AttributionTracker>(), nullptr);
    EXPECT_TRUE(adjust->GetComponent<AttributionTracker>()->IsTracking());
    const AttributionConfig& config = game.analytics.Attribution().Config();
    EXPECT_EQ(config.appToken, "droid");
    EXPECT_EQ(config.environment, AttributionConfig::Environment::Production);
    EXPECT_EQ(config.logLevel, AttributionConfig::LogLevel::Info);
    EXPECT_TRUE(config.allowSuppressLogLevel);
    EXPECT_TRUE(config.sendInBackground);
    EXPECT_EQ(game.Rows().back(), "attribution/SessionStart@4:120");
}

TEST(AdjustInitializer, AnEmptyTokenStartsNothing) {
    Game game;
    LogCapture log;
    SceneObject::Create("init")->AddComponent<AdjustInitializer>();
    game.rt.Step(0.02f);
    EXPECT_FALSE(game.analytics.Attribution().IsStarted());
    EXPECT_EQ(log.Errors().size(), 1u);
    // The one row is GameStarted from the fixture, so no session start was stored.
    EXPECT_EQ(game.Rows().size(), 1u);
}
