/*
 * Drives the fail panel and the pause panel one frame at a time and checks what the player would
 * see and what the rest of the game would hear. The Fail fixture wires the panel to an event bus,
 * a game controller and an ad provider whose answers the test gives by hand. The countdown event
 * and the bus events go into one list, heard, so a test can check both which came and in what
 * order. Tests that go through several rounds clear that list and send OnLevelLoaded in between,
 * which gives the panel its continue back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/ads/AdsController.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/EventManager.h"
#include "game/level/GameController.h"
#include "game/screens/FailPanel.h"
#include "game/screens/PausePanel.h"
#include "tests/game/screens/HandAdProvider.h"
#include "tests/support/Frame.h"

using namespace engine;
using namespace game;
using engine::ads::AdType;

namespace {

// Members are initialised in the order they stand, so the runtime exists before the bus and the
// controller are created in it.
struct Fail : ::testing::Test {
    Runtime rt;
    EventManager* bus = SceneObject::Create("bus")->AddComponent<EventManager>();
    GameController* gc = SceneObject::Create("gc")->AddComponent<GameController>();
    HandAdProvider* network = nullptr;
    FailPanel* panel = nullptr;
    Image* fill = nullptr;
    Text* seconds = nullptr;
    std::vector<std::string> heard;

    void SetUp() override {
        auto* adsObject = SceneObject::Create("ads");
        network = adsObject->AddComponent<HandAdProvider>();
        auto* ads = adsObject->AddComponent<ads::AdsController>();
        ads->settingsWaitTime = 0;
        ads->providers = {network};
        auto* o = SceneObject::Create("fail");
        fill = SceneObject::Create("fill", o->GetTransform())->AddComponent<Image>();
        seconds = SceneObject::Create("seconds", o->GetTransform())->AddComponent<Text>();
        panel = o->AddComponent<FailPanel>();
        panel->countDownProgressImage = fill;
        panel->countDownProgressText = seconds;
        panel->onCountDown.AddListener({[this] { heard.push_back("countdown over"); }});
        // The lambda copies the pointer e, which stays valid after the loop because it points to a
        // string literal.
        for (const char* e : {"OnContinue", "OnGameOver"})
            bus->AddListener(e, Delegate<void()>([this, e] { heard.push_back(e); }));
        rt.Step(kDt);
        // Starting from zero lives makes a granted continue visible as exactly one life.
        gc->SetLivesCount(0);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt.Step(kDt);
    }
};

using V = std::vector<std::string>;
}  // namespace

TEST_F(Fail, CountsDownFiveToOneThenTheGameIsOver) {
    V texts;
    // Starts above a full image, so the first comparison passes and only a later rise can clear
    // the flag.
    float lastFill = 2;
    bool falling = true;
    panel->Activate();
    int frames = 0;
    // The frame limit makes a countdown that never ends fail the checks below instead of hanging
    // the run.
    while (heard.empty() && frames < 600) {
        // Stores a text only when it differs from the last one, so some 300 frames shrink to five
        // entries.
        if (texts.empty() || texts.back() != seconds->text) texts.push_back(seconds->text);
        falling = falling && fill->fillAmount <= lastFill;
        lastFill = fill->fillAmount;
        rt.Step(kDt);
        ++frames;
    }
    EXPECT_EQ(texts, (V{"5", "4", "3", "2", "1"}));
    EXPECT_TRUE(falling);
    EXPECT_FLOAT_EQ(fill->fillAmount, 0);
    EXPECT_NEAR(frames * kDt, 5, 0.05);
    EXPECT_EQ(heard, (V{"countdown over", "OnGameOver"}));
}

TEST_F(Fail, OneContinuePerLevel) {
    panel->Activate();
    Frames(30);
    panel->Continue();
    EXPECT_EQ(gc->LivesCount(), 1);
    EXPECT_EQ(heard, (V{"OnContinue"}));
    // 400 frames are more than the whole countdown takes, so one still running would have ended by
    // now.
    Frames(400);  // the countdown was stopped: no game over of its own
    EXPECT_EQ(heard, (V{"OnContinue"}));
    heard.clear();
    panel->Activate();  // the second fail of the level
    // The game over comes inside Activate, with no frame stepped and no "countdown over" before
    // it.
    EXPECT_EQ(heard, (V{"OnGameOver"}));
    heard.clear();
    bus->InvokeEvent("OnLevelLoaded");
    panel->Activate();
    Frames(10);
    EXPECT_TRUE(heard.empty());  // counting down again
    EXPECT_EQ(seconds->text, "5");
}

TEST_F(Fail, NoContinuesAllowedMeansNoCountdown) {
    panel->maxContinueCount = 0;
    // A marker the countdown would overwrite: finding it unchanged later shows that no countdown
    // ever wrote its number.
    seconds->text = "-";
    panel->Activate();
    EXPECT_EQ(heard, (V{"OnGameOver"}));
    Frames(10);
    EXPECT_EQ(seconds->text, "-");
}

TEST_F(Fail, AWatchedVideoContinuesAndAnUnwatchedOneEndsTheGame) {
    for (bool watched : {true, false}) {
        heard.clear();
        // Both rounds use the same panel, so the continue spent in the first has to be given back
        // before the second.
        bus->InvokeEvent("OnLevelLoaded");
        gc->SetLivesCount(0);
        panel->Activate();
        Frames(60);
        const std::string shown = seconds->text;
        panel->ContinueForADS();
        panel->ContinueForADS();  // a second tap while the video plays asks nothing more
        ASSERT_EQ(network->asked.size(), 1u);
        Frames(120);
        EXPECT_EQ(seconds->text, shown) << "the countdown stops at once";
        network->asked.front()(watched);
        // Drops the answered request, so that the next round again finds exactly one and front()
        // is the new one.
        network->asked.clear();
        EXPECT_EQ(heard, (V{watched ? "OnContinue" : "OnGameOver"}));
        EXPECT_EQ(gc->LivesCount(), watched ? 1 : 0);
        Frames(400);
        EXPECT_EQ(heard.size(), 1u) << "the countdown does not resume";
    }
}

TEST_F(Fail, AnAdvertThatNeverAnswersCountsAsNotWatched) {
    panel->adTimeout = 2;
    panel->Activate();
    panel->ContinueForADS();
    // 100 frames stay just under the timeout of 2 seconds; the 30 that follow go past it.
    Frames(100);
    EXPECT_TRUE(heard.empty());
    Frames(30);
    EXPECT_EQ(heard, (V{"OnGameOver"}));
    network->asked.front()(true);  // too late: not heard
    EXPECT_EQ(heard, (V{"OnGameOver"}));
    EXPECT_EQ(gc->LivesCount(), 0);
}

// With no video to be had (no fill) a tap on continue asks for nothing, shows the short note
// and leaves the countdown running; the note goes after its time, and once a video is loaded
// the next tap plays it.
TEST_F(Fail, NoVideoShowsANoteAndTheCountdownGoesOn) {
    auto* note = SceneObject::Create("note")->AddComponent<Text>();
    note->GetSceneObject()->SetActive(false);
    panel->noVideoNote = note;
    // The note must outlast the first 60 frames after the tap and be gone after 100, and 1.5
    // seconds lies between the two.
    panel->noVideoNoteTime = 1.5f;
    // Makes IsAdReady answer false, which is how the panel can tell there is no video before
    // asking for one.
    network->filled = false;
    panel->Activate();
    Frames(60);
    panel->ContinueForADS();
    EXPECT_TRUE(network->asked.empty());
    EXPECT_TRUE(panel->IsNoVideoNoteShown());
    EXPECT_TRUE(heard.empty());
    const std::string before = seconds->text;
    Frames(60);
    EXPECT_NE(seconds->text, before) << "the countdown goes on";
    EXPECT_TRUE(panel->IsNoVideoNoteShown());
    Frames(40);
    EXPECT_FALSE(panel->IsNoVideoNoteShown()) << "a short note";
    network->filled = true;
    panel->ContinueForADS();
    ASSERT_EQ(network->asked.size(), 1u);
    network->asked.front()(true);
    EXPECT_EQ(heard, (V{"OnContinue"}));

    heard.clear();
    bus->InvokeEvent("OnLevelLoaded");
    network->filled = false;
    panel->Activate();
    panel->ContinueForADS();
    // Five seconds of frames and a few to spare, so the countdown ends although the tap came right
    // at its start.
    Frames(5 * 60 + 5);
    EXPECT_EQ(heard, (V{"countdown over", "OnGameOver"})) << "the countdown still ends the game";
    EXPECT_FALSE(panel->IsNoVideoNoteShown());
}

// Leaving the app pauses the game and shows the panel; coming back keeps it paused until the
// player taps resume.
TEST(PausePanel, HoldsThePauseFromLeavingUntilResume) {
    Runtime rt;
    auto* root = SceneObject::Create("pause");
    auto* panelObject = SceneObject::Create("panel", root->GetTransform());
    panelObject->SetActive(false);
    auto* pause = root->AddComponent<PausePanel>();
    pause->panel = panelObject;
    rt.Step(kDt);
    rt.SetFocus(false);
    EXPECT_TRUE(rt.GetPause().IsPaused());
    EXPECT_TRUE(panelObject->ActiveSelf());
    rt.SetFocus(true);
    // Delta time is worked out per step, so a frame has to pass before the zero below says
    // anything about the pause.
    rt.Step(kDt);
    EXPECT_TRUE(rt.GetPause().IsPaused());
    EXPECT_EQ(Time::DeltaTime(), 0);
    EXPECT_TRUE(panelObject->ActiveSelf());
    pause->Resume();
    EXPECT_FALSE(rt.GetPause().IsPaused());
    // The pause ends inside Resume, but the panel is only expected to be hidden once a frame has
    // run.
    rt.Step(kDt);
    EXPECT_FALSE(panelObject->ActiveSelf());
    EXPECT_GT(Time::DeltaTime(), 0);
}
