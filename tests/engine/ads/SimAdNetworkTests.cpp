/*
 * Runs simulated adverts through a real runtime and checks the order of their events and the frame
 * each arrives in. A rig sets short, round timings, hooks an advert's callbacks to a list of frame
 * numbers and names, and steps time; the tests then compare that list with the configured delays.
 * Hooking has to come before the step that delivers an event, since earlier ones would not be
 * recorded. Placements report through a listener of their own instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ads/SimAdNetwork.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "tests/support/Frame.h"

using namespace engine;
using namespace engine::ads;

namespace {

// A runtime with the simulated network and a recorder of every event with its frame.
struct NetRig {
    explicit NetRig(std::uint32_t seed = 1)
        : rt({.assetsDir = TIPTOE_FIXTURES "/ads", .seed = seed}) {
        rt.Get<UISystem>().SetScreenSize(540, 960);
        net = &rt.Get<SimAdNetwork>();
        // At 60 frames a second these make 60 frames to load, 300 of video and 30 until the
        // simulated viewer closes; the frame counts and waits in the tests follow from them.
        net->config.loadDelay = 1;
        net->config.videoLength = 5;
        net->config.closeDelay = 0.5f;
    }
    // The handlers keep a pointer to the rig, so it must stay in place and outlive the advert's
    // events.
    void Hook(SimAd& ad) {
        auto note = [this](std::string what) {
            events.push_back({rt.GetTime().frameCount, std::move(what)});
        };
        ad.events.loaded = [note] { note("loaded"); };
        ad.events.failedToLoad = [note](const std::string& m) { note("failed: " + m); };
        ad.events.opening = [note] { note("opening"); };
        ad.events.rewarded = [note] { note("rewarded"); };
        ad.events.closed = [note] { note("closed"); };
    }
    void Seconds(float s) {
        for (int i = 0, n = static_cast<int>(s / kDt + 0.5f); i < n; ++i) rt.Step(kDt);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (auto& e : events) out.push_back(e.second);
        return out;
    }
    // Returns the first match, or -1 when the event never came, so compare frames only after
    // checking that the names are there.
    int FrameOf(const std::string& what) const {
        for (auto& e : events)
            if (e.second == what) return e.first;
        return -1;
    }

    Runtime rt;
    SimAdNetwork* net;
    std::vector<std::pair<int, std::string>> events;
};

}  // namespace

TEST(SimAdNetwork, LoadsAnswerAfterTheDelayAndFillAtTheRate) {
    NetRig r;
    auto ad = r.net->CreateInterstitial("unit");
    r.Hook(*ad);
    ad->Load({});
    r.Seconds(0.95f);
    EXPECT_TRUE(r.events.empty());
    r.Seconds(0.1f);
    EXPECT_EQ(r.Names(), std::vector<std::string>{"loaded"});
    EXPECT_TRUE(ad->IsLoaded());

    r.net->config.fillRate = 0;
    r.net->config.failMessage = "Network unreachable";
    ad->Load({});
    r.Seconds(1.1f);
    EXPECT_EQ(r.Names().back(), "failed: Network unreachable");
    EXPECT_FALSE(ad->IsLoaded());

    // A rate between: about that share of loads fills, the same ones for the same seed.
    auto fills = [](std::uint32_t seed) {
        NetRig n(seed);
        n.net->config.fillRate = 40;
        // With no delay, one step is enough for each load to be answered, so the pattern gets one
        // digit per load.
        n.net->config.loadDelay = 0;
        auto a = n.net->CreateInterstitial("unit");
        n.Hook(*a);
        std::string pattern;
        for (int i = 0; i < 500; ++i) {
            a->Load({});
            n.rt.Step(kDt);
            pattern += a->IsLoaded() ? '1' : '0';
        }
        return pattern;
    };
    const std::string p = fills(3);
    // 500 loads at 40 percent average 200 with a standard deviation of about 11, so 40 allows more
    // than three and a half.
    EXPECT_NEAR(std::count(p.begin(), p.end(), '1'), 200, 40);
    EXPECT_EQ(fills(3), p);
    EXPECT_NE(fills(4), p);
}

// The game is paused exactly while the advert is on screen.
TEST(SimAdNetwork, RewardedVideoPaysAfterItsLengthThenTheViewerCloses) {
    NetRig r;
    Time::SetTimeScale(0);  // adverts run on unscaled time
    r.net->LoadRewardedVideo({}, "rewarded-unit");
    auto ad = r.net->RewardedVideo();
    r.Hook(*ad);
    std::vector<bool> pauseFlips;
    r.rt.GetPause().AddListener([&](bool paused) { pauseFlips.push_back(paused); });
    r.Seconds(1.1f);
    ASSERT_TRUE(ad->IsLoaded());
    EXPECT_FALSE(r.rt.GetPause().IsPaused());
    const int shownAt = r.rt.GetTime().frameCount;
    // The pause and the overlay take effect inside this call, while the opening event follows one
    // frame later, as the check against shownAt + 1 shows.
    ad->Show();
    EXPECT_TRUE(r.rt.GetPause().IsPaused());
    EXPECT_TRUE(r.net->OverlayObject()->ActiveInHierarchy());
    EXPECT_FALSE(r.net->PressClose());  // the close button comes with the end of the video
    // One frame to open, 300 of video and 30 to close make 331; 5.6 s runs 336.
    r.Seconds(5.6f);
    EXPECT_EQ(r.Names(), (std::vector<std::string>{"loaded", "opening", "rewarded", "closed"}));
    EXPECT_EQ(r.FrameOf("opening"), shownAt + 1);
    EXPECT_EQ(r.FrameOf("rewarded") - r.FrameOf("opening"), 300);  // 5 s at 60 frames a second
    EXPECT_EQ(r.FrameOf("closed") - r.FrameOf("rewarded"), 30);
    EXPECT_FALSE(r.net->OverlayObject()->ActiveInHierarchy());
    EXPECT_FALSE(ad->IsLoaded());  // seen once; the provider loads the next
    EXPECT_EQ(pauseFlips, (std::vector<bool>{true, false}));
}

TEST(SimAdNetwork, EarlyCloseAndARealTap) {
    {
        NetRig r;
        r.net->config.closeEarly = true;
        r.net->LoadRewardedVideo({}, "u");
        r.Hook(*r.net->RewardedVideo());
        r.Seconds(1.1f);
        r.net->RewardedVideo()->Show();
        r.Seconds(6);
        EXPECT_EQ(r.Names(), (std::vector<std::string>{"loaded", "opening", "closed"}));
        // An early close comes halfway: 2.5 s of the 5 s video is 150 frames, and no reward is
        // given.
        EXPECT_NEAR(r.FrameOf("closed") - r.FrameOf("opening"), 150, 1);
    }
    {
        NetRig r;
        r.net->config.closeDelay = -1;  // nobody but the player closes it
        auto ad = r.net->CreateInterstitial("u");
        r.Hook(*ad);
        ad->Load({});
        r.Seconds(1.1f);
        ad->Show();
        r.Seconds(30);
        EXPECT_EQ(r.Names().back(), "opening");
        const auto centre = r.rt.Get<UISystem>().ScreenCenterOf("SimAdOverlay/Safe/Close");
        ASSERT_TRUE(centre);
        // Goes through the UI system at the button's own position instead of calling PressClose,
        // so layout and input are exercised too.
        r.rt.Get<UISystem>().Tap(*centre);
        r.Seconds(0.1f);
        EXPECT_EQ(r.Names().back(), "closed");
    }
}

TEST(SimAdNetwork, BannerShowsOnceLoadedAtTheChosenEdgeAndHides) {
    NetRig r;
    auto banner = r.net->CreateBanner("b", true, true);
    banner->Show();  // wanted before it has loaded
    banner->Load({});
    r.Seconds(0.5f);
    EXPECT_FALSE(banner->IsOnScreen());
    r.Seconds(0.6f);
    ASSERT_TRUE(banner->IsOnScreen());
    SceneObject* strip =
        r.net->BannerObject()->GetTransform()->Find("Safe/Strip")->GetSceneObject();
    // Brings the layout up to date before the rectangle is read. Screen y grows upwards here, so
    // the top edge lies at 960.
    r.rt.Get<UISystem>().ForceUpdateCanvases();
    Rect top = strip->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_NEAR(top.yMax(), 960, 1);
    EXPECT_NEAR(top.xMin(), 0, 1);
    EXPECT_NEAR(top.xMax(), 540, 1);  // smart: the whole width

    banner->Hide();
    r.rt.Step(kDt);
    EXPECT_FALSE(r.net->BannerObject()->ActiveInHierarchy());

    auto standard = r.net->CreateBanner("b2", false, false);
    standard->Load({});
    standard->Show();
    r.Seconds(1.1f);
    r.rt.Get<UISystem>().ForceUpdateCanvases();
    // The second banner reuses the same strip object, moved to the bottom and made narrower.
    Rect bottom = strip->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_NEAR(bottom.yMin(), 0, 1);
    EXPECT_LT(bottom.Size().x, 540);
}

TEST(SimAdNetwork, SecondFullScreenAdvertWaitsForTheFirst) {
    NetRig r;
    auto a = r.net->CreateInterstitial("a");
    auto b = r.net->CreateInterstitial("b");
    a->Load({});
    b->Load({});
    r.Seconds(1.1f);
    a->Show();
    b->Show();
    r.Seconds(1);
    EXPECT_EQ(r.net->Showing(), a.get());
    // By 6 s in all the first advert has closed and the second has taken its turn without another
    // Show.
    r.Seconds(5);
    EXPECT_EQ(r.net->Showing(), b.get());
}

namespace {
struct PlacementLog : SimPlacementListener {
    std::vector<std::string> lines;
    void OnReady(const std::string& id) override { lines.push_back("ready " + id); }
    void OnError(const std::string& m) override { lines.push_back("error " + m); }
    void OnStart(const std::string& id) override { lines.push_back("start " + id); }
    // Writes the result as its number: the test below expects 2 for finished, 1 for skipped and 0
    // for a placement that was not ready.
    void OnFinish(const std::string& id, ShowResult r) override {
        lines.push_back("finish " + id + " " + std::to_string(static_cast<int>(r)));
    }
};
}  // namespace

TEST(SimAdNetwork, PlacementsLoadThemselvesAndReportHowTheyEnded) {
    NetRig r;
    PlacementLog log;
    r.net->InitializePlacements("game", false, {"video", "rewardedVideo"}, &log);
    EXPECT_FALSE(r.net->IsPlacementReady("video"));
    r.Seconds(1.1f);
    EXPECT_TRUE(r.net->IsPlacementReady("video"));
    EXPECT_TRUE(r.net->IsPlacementReady("rewardedVideo"));
    r.net->ShowPlacement("rewardedVideo");
    r.Seconds(6);
    // Entries 0 and 1 are the two ready reports, so the show starts at index 2.
    EXPECT_EQ(log.lines[2], "start rewardedVideo");
    EXPECT_EQ(log.lines[3], "finish rewardedVideo 2");  // Finished
    // The video closed about 5.5 s after the show began and reloading takes 1 s, so it is ready by
    // about 6.5 s; 7.1 s have passed.
    r.Seconds(1.1f);
    EXPECT_TRUE(r.net->IsPlacementReady("rewardedVideo"));  // loaded again after the show

    r.net->config.closeEarly = true;
    r.net->ShowPlacement("video");
    r.Seconds(2.6f);
    EXPECT_EQ(log.lines.back(), "finish video 1");  // Skipped

    log.lines.clear();
    // No step follows: the error and the finish both arrive within the call, so a caller waiting
    // for a finish still gets one.
    r.net->ShowPlacement("nowhere");
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"error Placement not ready: nowhere", "finish nowhere 0"}));
}
