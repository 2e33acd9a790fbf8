#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/ads/AdsController.h"
#include "engine/ads/AdsSettings.h"
#include "engine/ads/SimAdNetwork.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "game/ads/AdmobAdsProvider.h"
#include "game/ads/AutoBanner.h"
#include "game/ads/DummyAd.h"
#include "game/ads/EngineAdsProvider.h"
#include "tests/support/Frame.h"

using namespace engine;
using namespace engine::ads;
using namespace game;

namespace {

// An ad layer with one provider of class P over the simulated network: loads take 1 s and
// fill, videos run 5 s, the viewer closes 0.5 s after the close button appears.
template <class P>
struct ProviderRig {
    // The runtime is constructed before this body runs, as creating scene objects needs it. The
    // final step gives the woken components one frame, which leaves the first loads still under
    // way when a test begins.
    ProviderRig() : rt({.assetsDir = TIPTOE_FIXTURES "/ads"}) {
        SceneObject* o = SceneObject::Create("Admob");
        o->SetActive(false);  // woken once the fields are set, as a template would
        provider = o->AddComponent<P>();
        // This name ends the provider's log lines, which is why the tests look for "| Net".
        provider->provider = "Net";
        layer = o->AddComponent<AdsController>();
        layer->settingsAsset = "Settings/Providers";
        layer->providers.emplace_back(provider);
        o->SetActive(true);
        rt.Step(kDt);
        net = &rt.Get<SimAdNetwork>();
    }
    // Rounds to whole frames: at 60 frames a second, 1.1 s is 66 steps. Adding a half keeps float
    // error from dropping the last one.
    void Seconds(float s) {
        for (int i = 0, n = static_cast<int>(s / kDt + 0.5f); i < n; ++i) rt.Step(kDt);
    }
    // Returns an empty optional when nothing answered within the watch time. The callback writes
    // to a local, so the watch must be long enough for the answer to arrive, unless none is ever
    // due.
    std::optional<bool> Request(AdType type, float watch) {
        std::optional<bool> answer;
        provider->ShowAd(type, [&answer](bool r) { answer = r; });
        Seconds(watch);
        return answer;
    }

    // Declared first so that it is destroyed last. The pointers below don't own what they point
    // to, and are valid only while the runtime lives.
    Runtime rt;
    P* provider;
    AdsController* layer;
    SimAdNetwork* net;
};

}  // namespace

TEST(AdmobAdsProvider, ReadsItsSettingsAndRequestsEveryKindAtInit) {
    ProviderRig<AdmobAdsProvider> r;
    AdmobAdsProvider& p = *r.provider;
    EXPECT_TRUE(p.inited);
    EXPECT_EQ(p.bannerId, "banner-unit");
    EXPECT_EQ(p.interstitialId, "interstitial-unit");
    EXPECT_EQ(p.rewardedVideoId, "rewarded-unit");
    EXPECT_FLOAT_EQ(p.chance, 40);  // "Admob" + "CHANCE": the object's name
    ASSERT_TRUE(p.bannerView && p.interstitial && p.rewardBasedVideo);
    EXPECT_EQ(p.interstitial->UnitId(), "interstitial-unit");
    EXPECT_EQ(p.rewardBasedVideo->UnitId(), "rewarded-unit");
    // The rating goes with interstitials and videos, never with banners.
    EXPECT_EQ(p.interstitial->LastRequest().extras.at("max_ad_content_rating"), "G");
    EXPECT_EQ(p.rewardBasedVideo->LastRequest().extras.at("max_ad_content_rating"), "G");
    EXPECT_TRUE(p.bannerView->LastRequest().extras.empty());
    // With no rating set, a new request must carry no extras at all, not an empty rating.
    p.rating.clear();
    p.RequestInterstitial();
    EXPECT_TRUE(p.interstitial->LastRequest().extras.empty());
    // Only a frame has passed since the first requests, so the 1 s loads can't be done.
    for (AdType t : {AdType::banner, AdType::interstitial, AdType::unskipablevideo})
        EXPECT_FALSE(p.IsAdReady(t));
    p.Init();  // again: still one per-frame update, or the reload timers would run double
    EXPECT_EQ(p.update.Count(), 1u);
    r.Seconds(1.1f);
    for (AdType t :
         {AdType::banner, AdType::interstitial, AdType::skipablevideo, AdType::unskipablevideo})
        EXPECT_TRUE(p.IsAdReady(t)) << AdTypeName(t);
}

TEST(AdmobAdsProvider, RewardedVideoAnswersByTheRewardNotTheClose) {
    {
        ProviderRig<AdmobAdsProvider> r;
        r.Seconds(1.1f);
        // Six seconds cover the 5 s video and the 0.5 s the viewer takes to close it.
        EXPECT_EQ(r.Request(AdType::unskipablevideo, 6), std::optional<bool>(true));
        EXPECT_FALSE(r.provider->showing);
    }
    {
        ProviderRig<AdmobAdsProvider> r;
        r.Seconds(1.1f);
        r.net->config.closeEarly = true;
        // Closed at 2.5 s of 5, before the reward.
        EXPECT_EQ(r.Request(AdType::unskipablevideo, 2.6f), std::optional<bool>(false));
        // It loads the next video 2 s after the close (the countdown starts then).
        r.Seconds(1.5f);
        // 4.1 s after the show, so 1.6 s after the close: still inside the 2 s wait.
        EXPECT_FALSE(r.provider->IsAdReady(AdType::unskipablevideo));
        r.Seconds(2);
        // Now 3.6 s after the close, enough for the 2 s wait and the 1 s load.
        EXPECT_TRUE(r.provider->IsAdReady(AdType::unskipablevideo));
    }
}

TEST(AdmobAdsProvider, InterstitialAnswersTrueWhenClosedSkippedOrNot) {
    // Unlike a rewarded video, closing early doesn't turn the answer to false.
    for (bool early : {false, true}) {
        ProviderRig<AdmobAdsProvider> r;
        r.Seconds(1.1f);
        r.net->config.closeEarly = early;
        EXPECT_EQ(r.Request(AdType::skipablevideo, 6), std::optional<bool>(true)) << early;
    }
}

TEST(AdmobAdsProvider, RequestsWhileShowingAreIgnoredAndOnesQueuedBehindAnEmptyShowGoOn) {
    ProviderRig<AdmobAdsProvider> r;
    r.Seconds(1.1f);
    std::vector<bool> answers;
    r.provider->ShowAd(AdType::interstitial, [&](bool a) { answers.push_back(a); });
    r.provider->ShowAd(AdType::interstitial, [&](bool a) { answers.push_back(a); });  // showing
    r.Seconds(6);
    // A single answer shows that the second request was dropped, neither queued nor answered
    // false.
    EXPECT_EQ(answers, std::vector<bool>{true});
    // Nothing loaded: no answer, and the next request is not stuck behind it.
    std::optional<bool> none = r.Request(AdType::interstitial, 0.5f);
    // Tests for a missing answer: an optional holding false would fail here too.
    EXPECT_FALSE(none);
    // Covers the 2 s reload wait and the 1 s load.
    r.Seconds(3);
    EXPECT_EQ(r.Request(AdType::interstitial, 6), std::optional<bool>(true));
}

TEST(AdmobAdsProvider, FailedLoadsRetryEveryTwoSecondsAndLogWithTheProviderName) {
    ProviderRig<AdmobAdsProvider> r;
    // Set before the request below, so that this load fails when its 1 s is up.
    r.net->config.fillRate = 0;
    r.net->config.failMessage = "No fill";
    LogCapture log;
    r.provider->RequestInterstitial();
    const int loads = r.provider->interstitial->LoadCount();
    r.Seconds(1.05f);  // the failure
    EXPECT_TRUE(
        log.Contains("HandleInterstitialFailedToLoad event received with message: No fill | Net"));
    // Now 2.95 s after the request and 1.95 s after the failure, just short of the retry.
    r.Seconds(1.9f);
    EXPECT_EQ(r.provider->interstitial->LoadCount(), loads);  // 2 s are not over yet
    r.Seconds(0.15f);
    EXPECT_EQ(r.provider->interstitial->LoadCount(), 1);  // a fresh interstitial, loading
    EXPECT_TRUE(r.provider->interstitial->IsLoading());
    r.Seconds(9);
    // Each round takes 3 s, a 1 s load and a 2 s wait, so failures fall at about 1, 4, 7 and 10 s
    // of the 12.1 s run.
    EXPECT_GE(log.Count("HandleInterstitialFailedToLoad"), 4);
    EXPECT_TRUE(log.Contains("HandleFailedToReceiveAd event received with message: No fill | Net"));
}

TEST(AdmobAdsProvider, BannerWantedWhileLoadingShowsWhenItLoads) {
    ProviderRig<AdmobAdsProvider> r;
    int shownNotes = 0, hiddenNotes = 0;
    r.provider->onBannerShowed.Add([&] { ++shownNotes; });
    r.provider->onBannerHided.Add([&] { ++hiddenNotes; });
    LogCapture log;
    r.provider->ShowAd(AdType::banner, [](bool) { FAIL() << "banners never answer"; });
    // Reports that the banner is wanted, even though its view isn't on screen until the load
    // completes.
    EXPECT_TRUE(r.provider->IsBannerShowing());
    EXPECT_FALSE(r.provider->bannerView->IsOnScreen());
    r.Seconds(1.1f);
    EXPECT_TRUE(r.provider->bannerView->IsOnScreen());
    EXPECT_TRUE(log.Contains("Show banner | Net"));
    EXPECT_TRUE(log.Contains("HandleAdLoaded event received True | Net"));
    // One note for the whole sequence: asking early and then loading must not notify twice.
    EXPECT_EQ(shownNotes, 1);
    r.provider->HideBanner();
    EXPECT_FALSE(r.provider->bannerView->IsOnScreen());
    EXPECT_EQ(hiddenNotes, 1);
    r.provider->HideAd(AdType::banner);
    r.Seconds(0.1f);
    EXPECT_TRUE(log.Contains("HideAd banner | Net"));
}

TEST(EngineAdsProvider, RewardedCountsOnlyWhenFinishedSkippableAlways) {
    struct Case {
        AdType type;
        bool early;
        bool answer;
    };
    // Each case gets a new rig, so neither a used advert nor the closeEarly setting carries over.
    // Only the rewarded video closed early answers false.
    for (const Case& c :
         {Case{AdType::unskipablevideo, false, true}, Case{AdType::unskipablevideo, true, false},
          Case{AdType::skipablevideo, false, true}, Case{AdType::skipablevideo, true, true}}) {
        ProviderRig<EngineAdsProvider> r;
        r.Seconds(1.1f);
        ASSERT_TRUE(r.provider->IsAdReady(c.type));
        r.net->config.closeEarly = c.early;
        EXPECT_EQ(r.Request(c.type, 6), std::optional<bool>(c.answer))
            << AdTypeName(c.type) << " early " << c.early;
    }
}

TEST(EngineAdsProvider, UnservedRequestsNeverAnswerAndSayWhy) {
    ProviderRig<EngineAdsProvider> r;
    LogCapture log;
    // EXPECT_FALSE on an optional checks that it is empty, so any answer, even false, would fail
    // these two lines.
    EXPECT_FALSE(r.Request(AdType::unskipablevideo, 0.5f));  // still loading
    EXPECT_FALSE(r.Request(AdType::interstitial, 1));        // not served here
    EXPECT_FALSE(r.provider->IsAdReady(AdType::banner));
    EXPECT_EQ(log.Count("Not ready | Net"), 2);
    // The two requests ran 1.5 s in all, long enough for the video to finish loading.
    EXPECT_TRUE(log.Contains("Ready: rewardedVideo | Net"));
}

TEST(DummyAd, ClosingReportsWhetherTheCountdownRanOut) {
    // No assets are needed, as the advert and its timer label are built by hand.
    Runtime rt;
    SceneObject* o = SceneObject::Create("Dummy");
    auto* ad = o->AddComponent<DummyAd>();
    SceneObject* label = SceneObject::Create("Timer", o->GetTransform());
    ad->lblTimer = label->AddComponent<Text>();
    std::vector<bool> closes;
    ad->onCloseListeners.Add([&](bool watched) { closes.push_back(watched); });
    o->SetActive(false);

    ad->Show(3);
    EXPECT_TRUE(o->ActiveSelf());
    EXPECT_TRUE(label->ActiveSelf());
    // 40 frames are 0.67 s of the 3 s countdown, so closing now reports false.
    for (int i = 0; i < 40; ++i) rt.Step(kDt);
    EXPECT_EQ(ad->lblTimer->text, "2");  // 2.33 s left, shown truncated
    ad->Close();
    EXPECT_FALSE(o->ActiveSelf());

    ad->Show(1);
    // 70 frames are 1.17 s, past the 1 s countdown. The label goes, but the advert reports only
    // once Close is called.
    for (int i = 0; i < 70; ++i) rt.Step(kDt);
    EXPECT_FALSE(label->ActiveSelf());  // hidden once it ran out
    ad->Close();

    // A zero countdown has already run out, so closing reports true without a single frame in
    // between.
    ad->Show(0);
    EXPECT_FALSE(label->ActiveSelf());
    ad->Close();
    EXPECT_EQ(closes, (std::vector<bool>{false, true, true}));
}

TEST(DummyAd, ItsTemplateClosesThroughItsButton) {
    Runtime rt({.assetsDir = std::string(TIPTOE_SOURCE_DIR) + "/assets"});
    // There is no window here, so the interface needs a size before the button has a place to be
    // tapped.
    rt.Get<UISystem>().SetScreenSize(540, 960);
    auto* ad = Instantiate(Resources::LoadOrThrow<DummyAd>("Ads/DummyAd"));
    ASSERT_TRUE(ad && ad->lblTimer);
    std::vector<bool> closes;
    ad->onCloseListeners.Add([&](bool watched) { closes.push_back(watched); });
    ad->Show(1);
    // One frame is far less than the 1 s countdown, so the first tap reports false. The later
    // Show(0) reuses the same instance and its tap reports true.
    rt.Step(kDt);
    UISystem& ui = rt.Get<UISystem>();
    ASSERT_TRUE(ui.ScreenCenterOf("DummyAd(Clone)/Close"));
    ui.Tap(*ui.ScreenCenterOf("DummyAd(Clone)/Close"));
    rt.Step(kDt);
    ad->Show(0);
    rt.Step(kDt);
    ui.Tap(*ui.ScreenCenterOf("DummyAd(Clone)/Close"));
    rt.Step(kDt);
    EXPECT_EQ(closes, (std::vector<bool>{false, true}));
    EXPECT_FALSE(ad->GetSceneObject()->ActiveSelf());
}

TEST(AutoBanner, AsksForTheBannerWhenTheLayerIsReadyAndAfterEverySceneLoad) {
    for (bool noAds : {false, true}) {
        ProviderRig<AdmobAdsProvider> r;
        r.Seconds(1.1f);  // the layer's own start-up banner has loaded; take it off
        r.provider->HideBanner();
        // Set before AutoBanner exists, so that its very first request already meets the flag.
        r.layer->noAds = noAds;
        // Keeps the layer and its provider alive through the scene load below, which would
        // otherwise destroy them.
        DontDestroyOnLoad(r.layer->GetSceneObject());
        SceneObject::Create("AutoBanner")->AddComponent<AutoBanner>();
        r.Seconds(0.1f);
        EXPECT_EQ(r.provider->IsBannerShowing(), !noAds) << noAds;
        // Hidden again so that the next check can pass only through a new request, not the banner
        // already up.
        r.provider->HideBanner();
        r.rt.LoadSceneNow("Scenes/Empty");
        r.Seconds(0.1f);
        EXPECT_EQ(r.provider->IsBannerShowing(), !noAds) << noAds;
        // Two shows are counted, one when AutoBanner starts and one after the scene load; with
        // noAds set, neither gets through.
        EXPECT_EQ(r.layer->ShownCount(), noAds ? 0 : 2);
    }
}
