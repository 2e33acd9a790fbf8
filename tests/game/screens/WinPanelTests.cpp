/*
 * Follows the award from the win panel through the event bus and the coin manager to the shop's
 * balance, with a fake ad network whose answers the test gives by calling the stored callback. The
 * fixture builds the whole chain in SetUp and records the panel's two award events in heard. Each
 * test then activates the panel, lets frames pass and compares label, buttons, events and coins.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/ads/AdsController.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "game/core/EventManager.h"
#include "game/core/FormattedText.h"
#include "game/screens/WinPanel.h"
#include "game/shop/CoinsForAdsManager.h"
#include "game/shop/ShopPanel.h"
#include "tests/game/screens/HandAdProvider.h"
#include "tests/support/Frame.h"

using namespace engine;
using namespace game;

namespace {

// A won level's panel with the coin award path behind it and an ad network answered by hand.
struct Win : ::testing::Test {
    // Members are initialised in this order, so the Runtime exists before the bus and the shop are
    // created in it. The test's name in the path keeps the saved data of the tests apart.
    Runtime rt{{.dataDir = ::testing::TempDir() + "/win_" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name()}};
    EventManager* bus = SceneObject::Create("bus")->AddComponent<EventManager>();
    ShopPanel* shop = SceneObject::Create("shop")->AddComponent<ShopPanel>();
    HandAdProvider* network = nullptr;
    WinPanel* panel = nullptr;
    Text* amount = nullptr;
    SceneObject* buttons = nullptr;
    std::vector<std::string> heard;

    void SetUp() override {
        SceneObject::Create("coins")->AddComponent<CoinsForAdsManager>();
        auto* adsObject = SceneObject::Create("ads");
        network = adsObject->AddComponent<HandAdProvider>();
        auto* ads = adsObject->AddComponent<ads::AdsController>();
        ads->settingsWaitTime = 0;
        ads->providers = {network};
        auto* o = SceneObject::Create("win");
        auto* label = SceneObject::Create("amount", o->GetTransform());
        amount = label->AddComponent<Text>();
        auto* format = label->AddComponent<FormattedText>();
        format->values = {""};
        buttons = SceneObject::Create("buttons", o->GetTransform());
        panel = o->AddComponent<WinPanel>();
        panel->awardText = format;
        panel->continueHandler = buttons;
        for (const char* e : {"OnStartGetAward", "OnWinPanelFinish"})
            bus->AddListener(e, Delegate<void()>([this, e] { heard.push_back(e); }));
        // One frame lets the components start before the balance is set to zero, so later checks
        // can compare the coins with the award itself.
        rt.Step(kDt);
        shop->SetCoins(0);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt.Step(kDt);
    }
};

using V = std::vector<std::string>;
}  // namespace

TEST_F(Win, TheContinueControlAppearsAfterItsWaitUnlessPaidBefore) {
    panel->Activate();
    EXPECT_EQ(amount->text, "50");
    EXPECT_FALSE(buttons->ActiveSelf());
    Frames(66);
    EXPECT_TRUE(buttons->ActiveSelf());

    // A second activation hides the control again and restarts its wait.
    panel->Activate();
    Frames(20);
    // Twenty frames are short of the 66 that sufficed above. The 120 that follow would reveal the
    // control if paying had not cancelled the wait.
    panel->GetAward();  // before the wait is over
    Frames(120);
    EXPECT_FALSE(buttons->ActiveSelf());
    EXPECT_EQ(heard, (V{"OnStartGetAward", "OnWinPanelFinish"}));
    EXPECT_EQ(shop->Coins(), 50);
}

TEST_F(Win, AWatchedVideoPaysTheBiggerAwardAndAnAbortedOneChangesNothing) {
    panel->Activate();
    Frames(70);
    panel->GetForAds();
    ASSERT_EQ(network->asked.size(), 1u);
    network->asked.front()(false);
    // Emptying the list makes the next size check count the second request alone.
    network->asked.clear();
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(amount->text, "50");
    EXPECT_TRUE(buttons->ActiveSelf());
    EXPECT_EQ(shop->Coins(), 0);

    panel->GetForAds();
    ASSERT_EQ(network->asked.size(), 1u);
    network->asked.front()(true);
    Frames(5);
    // The video award is five times the plain 50 and replaces it; paying both would leave 300
    // coins.
    EXPECT_EQ(amount->text, "250");
    EXPECT_EQ(shop->Coins(), 250);
    EXPECT_EQ(heard, (V{"OnStartGetAward", "OnWinPanelFinish"}));
}
