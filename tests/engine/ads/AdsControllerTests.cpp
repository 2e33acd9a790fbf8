/*
 * Drives the ad layer frame by frame over in-memory providers and checks which provider is asked,
 * in what order, and what answer the caller hears. A rig owns the runtime and puts the fakes and
 * the controller on one object; stepping the runtime then performs start-up, banner polling and
 * timeouts. The fakes write their set-up calls to one list held by the rig, remember what they
 * were asked to show and keep the last callback until a test answers it. The settings tests need
 * no layer, so they load the settings directly under a bare runtime.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/ads/AdsController.h"
#include "engine/ads/AdsSettings.h"
#include "engine/ads/IAdsProvider.h"
#include "engine/ads/Logger.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "tests/support/Frame.h"

using namespace engine;
using namespace engine::ads;

namespace {

// A provider whose readiness and answers the test sets; it records what the layer asks.
class FakeProvider : public Behaviour, public IAdsProvider {
public:
    void SetSettings(std::shared_ptr<AdsSettings> s) override {
        settings = std::move(s);
        log->push_back(name + ".SetSettings");
    }
    void Init() override { log->push_back(name + ".Init"); }
    // Keeps the callback instead of calling it, so a request stays unanswered until Answer runs. A
    // later request replaces the callback of an earlier one.
    void ShowAd(AdType type, std::function<void(bool)> onFinish) override {
        shown.push_back(type);
        last = std::move(onFinish);
    }
    void HideAd(AdType) override {}
    // Each advert type owns the bit at the position of its enum value: a type with value 2 is
    // ready when readyTypes contains 1 << 2, which is 4.
    bool IsAdReady(AdType type) override { return readyTypes & (1 << static_cast<int>(type)); }
    bool IsBannerShowing() override { return false; }
    void HideBanner() override {}
    float Chance() const override { return chance; }
    bool OnOdd() const override { return onOdd; }
    bool OnEven() const override { return onEven; }
    CallbackList<>& UpdateCallbacks() override { return update; }
    const std::string& ProviderName() const override { return name; }

    // The callback is not cleared afterwards, so a test can answer the same request twice or long
    // after its timeout.
    void Answer(bool result) {
        if (last) last(result);
    }

    std::string name;
    std::vector<std::string>* log = nullptr;
    std::shared_ptr<AdsSettings> settings;
    std::vector<AdType> shown;
    std::function<void(bool)> last;
    CallbackList<> update;
    int readyTypes = 0xF;
    // At 0 the provider wins no draw, so with the defaults a request falls through to the second
    // pass and goes to the first ready provider in the list.
    float chance = 0;
    bool onOdd = true, onEven = true;
};

// A runtime with one ad layer over fake providers named A, B, C...
struct Rig {
    Rig() : rt_({.assetsDir = TIPTOE_FIXTURES "/ads"}) {}

    // Runs no frame itself, so a test can still change flags, settings or readiness before
    // start-up. The providers enter the layer in creation order, which is the order it asks them
    // in. Meant for one call per rig: fakes_ only grows, and the whole of it goes into the new
    // layer.
    AdsController* MakeLayer(int providerCount) {
        SceneObject* o = SceneObject::Create("AdsManager");
        for (int i = 0; i < providerCount; ++i) {
            auto* p = o->AddComponent<FakeProvider>();
            p->name = std::string(1, static_cast<char>('A' + i));
            p->log = &calls_;
            fakes_.push_back(p);
        }
        layer_ = o->AddComponent<AdsController>();
        for (FakeProvider* p : fakes_) layer_->providers.emplace_back(p);
        return layer_;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt_.Step(kDt);
    }
    // Adding 0.5 before the cast rounds to the nearest frame; a quotient of 119.99 gives 120
    // frames where plain truncation would give 119.
    void Seconds(float s) { Frames(static_cast<int>(s / kDt + 0.5f)); }

    Runtime rt_;
    AdsController* layer_ = nullptr;
    std::vector<FakeProvider*> fakes_;
    std::vector<std::string> calls_;
};

class AdsControllerTest : public ::testing::Test, protected Rig {};

// Records every answer a request gets.
struct Answers {
    std::vector<bool> got;
    // The callback holds a pointer to this object, which must therefore outlive every request that
    // could still be answered.
    std::function<void(bool)> Callback() {
        return [this](bool r) { got.push_back(r); };
    }
};

}  // namespace

// The controller registers as the instance as soon as it is added, but becomes ready only when a
// frame runs. Both providers get their settings before either one is initialised.
TEST_F(AdsControllerTest, StartUpGivesSettingsThenInitsInListOrderAndWantsTheBanner) {
    MakeLayer(2);
    EXPECT_EQ(AdsController::Instance(), layer_);
    EXPECT_FALSE(layer_->ready);
    Frames(1);
    EXPECT_TRUE(layer_->ready);
    EXPECT_EQ(calls_,
              (std::vector<std::string>{"A.SetSettings", "B.SetSettings", "A.Init", "B.Init"}));
    ASSERT_TRUE(fakes_[0]->settings);
    EXPECT_EQ(fakes_[0]->settings, fakes_[1]->settings);
    EXPECT_EQ(fakes_[0]->settings->GetValue("ADMOBBANNERID", "none"), "unit-banner");
    // The pending banner went to the first provider with a banner ready, once, uncounted.
    EXPECT_EQ(fakes_[0]->shown, std::vector<AdType>{AdType::banner});
    Frames(3);
    EXPECT_EQ(fakes_[0]->shown.size(), 1u);
    EXPECT_TRUE(fakes_[1]->shown.empty());
}

// The two waits bracket the limit: 29.5 s is 1770 frames of a sixtieth of a second, and 0.6 s adds
// 36, making 1806 against the 1800 of thirty seconds.
TEST_F(AdsControllerTest, StartUpWaitsForLateSettingsAtMostThirtySecondsOfUnscaledTime) {
    MakeLayer(1);
    layer_->Settings().SetReady(false);
    Time::SetTimeScale(0);  // a paused game still starts its adverts
    Seconds(29.5f);
    EXPECT_FALSE(layer_->ready);
    EXPECT_TRUE(calls_.empty());
    Seconds(0.6f);
    EXPECT_TRUE(layer_->ready);
    EXPECT_EQ(calls_, (std::vector<std::string>{"A.SetSettings", "A.Init"}));

    // Settings that arrive sooner end the wait sooner.
    Rig other;
    other.MakeLayer(1);
    other.layer_->Settings().SetReady(false);
    other.Seconds(2);
    EXPECT_FALSE(other.layer_->ready);
    other.layer_->Settings().SetReady(true);
    other.Frames(1);
    EXPECT_TRUE(other.layer_->ready);
}

TEST_F(AdsControllerTest, DisabledNoAdsAndNotReadyCases) {
    struct Case {
        bool disabled, noAds, ready;
        AdType type;
        std::optional<bool> answer;  // none: never answered
        bool reachesProvider;
    };
    const Case cases[] = {
        {true, false, true, AdType::unskipablevideo, true, false},
        {true, false, false, AdType::interstitial, true, false},  // before ready, too
        {false, true, true, AdType::interstitial, true, false},
        {false, true, true, AdType::skipablevideo, true, false},
        {false, true, true, AdType::banner, true, false},
        {false, true, true, AdType::unskipablevideo, std::nullopt, true},  // rewarded still plays
        {false, false, false, AdType::unskipablevideo, std::nullopt, false},
    };
    for (const Case& c : cases) {
        Rig t;
        t.MakeLayer(1);
        t.layer_->adsDisabled = c.disabled;
        t.layer_->noAds = c.noAds;
        if (c.ready) t.Frames(1);
        // Drops the start-up banner, so the banner case counts only its own request.
        t.fakes_[0]->shown.clear();
        Answers a;
        t.layer_->ShowAd(c.type, a.Callback());
        t.Frames(2);
        SCOPED_TRACE(testing::Message() << "disabled " << c.disabled << " noAds " << c.noAds
                                        << " ready " << c.ready << " type " << AdTypeName(c.type));
        if (c.answer)
            EXPECT_EQ(a.got, std::vector<bool>{*c.answer});
        else
            EXPECT_TRUE(a.got.empty());
        const auto& shown = t.fakes_[0]->shown;
        // Counts one type only, because in the last case start-up happens during the two frames
        // and shows its banner; that banner stays out of ShownCount, and the early video request
        // is dropped rather than queued.
        EXPECT_EQ(std::count(shown.begin(), shown.end(), c.type), c.reachesProvider ? 1 : 0);
        EXPECT_EQ(t.layer_->ShownCount(), c.reachesProvider ? 1 : 0);
    }
}

TEST_F(AdsControllerTest, FirstPassNeedsTheDrawAndReadinessSecondPassTakesTheFirstReady) {
    MakeLayer(3);
    Frames(1);
    fakes_[0]->chance = 0;    // never wins the draw
    fakes_[1]->chance = 100;  // always wins it, but has no video
    fakes_[1]->readyTypes = 1 << static_cast<int>(AdType::banner);
    fakes_[2]->chance = 100;
    layer_->ShowAd(AdType::interstitial);
    EXPECT_EQ(fakes_[2]->shown, std::vector<AdType>{AdType::interstitial});

    // C now has nothing and B still only a banner, so the second pass reaches A despite its chance
    // of 0.
    fakes_[2]->readyTypes = 0;  // nobody wins the first pass: the first ready one takes it
    layer_->ShowAd(AdType::skipablevideo);
    EXPECT_EQ(fakes_[0]->shown.back(), AdType::skipablevideo);

    fakes_[0]->SetEnabled(false);  // a switched-off provider is never asked
    layer_->ShowAd(AdType::unskipablevideo);
    EXPECT_EQ(fakes_[0]->shown.size(), 2u);  // the start-up banner and one video
    EXPECT_EQ(layer_->ShownCount(), 2);      // the last request was dropped
}

TEST_F(AdsControllerTest, EvenAndOddShownCountsAlternateProviders) {
    MakeLayer(2);
    Frames(1);
    fakes_[0]->shown.clear();
    fakes_[0]->onOdd = false;  // A after an even count, B after an odd one
    fakes_[1]->onEven = false;
    // With both sure to win the draw, parity alone decides: A takes the requests made at counts 0
    // and 2, B those at 1 and 3. The start-up banner was not counted, so the first request sees 0.
    for (FakeProvider* p : fakes_) p->chance = 100;
    for (int i = 0; i < 4; ++i) layer_->ShowAd(AdType::interstitial);
    EXPECT_EQ(fakes_[0]->shown.size(), 2u);
    EXPECT_EQ(fakes_[1]->shown.size(), 2u);
    EXPECT_EQ(layer_->ShownCount(), 4);
}

TEST_F(AdsControllerTest, ChanceIsTheShareOfFirstPassWinsWithASeededDraw) {
    // A first with a chance of 30, B always winning its draw: A's share is its chance.
    auto shareOfA = [](std::uint32_t seed) {
        Rig t;
        t.rt_.GetRandom().Seed(seed);
        t.MakeLayer(2);
        t.Frames(1);
        t.fakes_[0]->chance = 30;
        t.fakes_[1]->chance = 100;
        for (int i = 0; i < 2000; ++i) t.layer_->ShowAd(AdType::interstitial);
        return static_cast<int>(t.fakes_[0]->shown.size()) - 1;  // less the start-up banner
    };
    const int a = shareOfA(7);
    // 2000 requests at 30 percent give 600 on average with a standard deviation of about 20, so 80
    // allows nearly four deviations.
    EXPECT_NEAR(a, 600, 80);
    EXPECT_EQ(shareOfA(7), a);  // the same seed draws the same
    EXPECT_NE(shareOfA(8), a);
}

TEST_F(AdsControllerTest, WantedBannerWaitsUntilAProviderHasOneLoaded) {
    MakeLayer(2);
    // Has to happen before the first frame, or start-up would show its banner at once.
    for (FakeProvider* p : fakes_) p->readyTypes = 0;
    Frames(3);
    EXPECT_TRUE(layer_->IsBannerPending());
    layer_->ShowAd(AdType::banner);  // asked again meanwhile: still one banner
    fakes_[1]->readyTypes = 1 << static_cast<int>(AdType::banner);
    Frames(1);
    EXPECT_EQ(fakes_[1]->shown, std::vector<AdType>{AdType::banner});
    EXPECT_FALSE(layer_->IsBannerPending());
    Frames(3);
    EXPECT_EQ(fakes_[1]->shown.size(), 1u);
    EXPECT_TRUE(fakes_[0]->shown.empty());
}

TEST_F(AdsControllerTest, UpdateCallbacksRunEveryFrameForEnabledProvidersOnly) {
    MakeLayer(2);
    int a = 0, b = 0;
    fakes_[0]->update.Add([&] { ++a; });
    fakes_[1]->update.Add([&] { ++b; });
    Frames(3);
    fakes_[1]->SetEnabled(false);
    Frames(2);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 3);
}

TEST_F(AdsControllerTest, AnswersWithATimeoutComeExactlyOnce) {
    MakeLayer(1);
    Frames(1);
    Time::SetTimeScale(0);  // the timeout runs on unscaled time

    // A provider that never answers: false after the timeout, once.
    Answers silent;
    // The last argument is the timeout in seconds: nothing has come after 1.9 s, and false has
    // after 2.1 s.
    layer_->ShowAd(AdType::unskipablevideo, silent.Callback(), 2);
    Seconds(1.9f);
    EXPECT_TRUE(silent.got.empty());
    Seconds(0.2f);
    EXPECT_EQ(silent.got, std::vector<bool>{false});
    fakes_[0]->Answer(true);  // a late answer is ignored
    Seconds(3);
    EXPECT_EQ(silent.got, std::vector<bool>{false});

    // A provider that answers twice in time: the first answer stands and the timeout is spent.
    Answers twice;
    layer_->ShowAd(AdType::unskipablevideo, twice.Callback(), 2);
    Frames(5);
    fakes_[0]->Answer(true);
    fakes_[0]->Answer(false);
    // Outlasts the 2 s timeout, so a timeout still armed would add a second entry.
    Seconds(3);
    EXPECT_EQ(twice.got, std::vector<bool>{true});

    // Nobody has the advert (no fill): false at once, not after the wait.
    fakes_[0]->readyTypes = 0;
    Answers noFill;
    layer_->ShowAd(AdType::unskipablevideo, noFill.Callback(), 10);
    // Checked before another frame runs, which shows that the answer comes from within ShowAd.
    EXPECT_EQ(noFill.got, std::vector<bool>{false});
    Seconds(11);
    EXPECT_EQ(noFill.got, std::vector<bool>{false});
}

TEST_F(AdsControllerTest, PlainRequestsHearADoubleAnswerOnce) {
    MakeLayer(1);
    Frames(1);
    Answers a;
    layer_->ShowAd(AdType::interstitial, a.Callback());
    fakes_[0]->Answer(true);
    fakes_[0]->Answer(true);
    EXPECT_EQ(a.got, std::vector<bool>{true});
}

TEST_F(AdsControllerTest, QueuedAdLinesReachTheLogOnceAFrameInOrder) {
    MakeLayer(1);
    Frames(1);
    LogCapture log;
    fakes_[0]->update.Add([] { Logger::Instance().Log("second | A"); });
    // Queued before the frame, while the other line is queued by a provider's update during it.
    // Both appear after one step, so the queue is written out after the update callbacks have run.
    Logger::Instance().Log("first | A");
    EXPECT_TRUE(log.Lines().empty());
    Frames(1);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"first | A", "second | A"}));
}

TEST(AdsSettings, AssetValuesStoredOverridesAndBadValues) {
    Runtime rt({.assetsDir = TIPTOE_FIXTURES "/ads"});
    rt.GetPrefs().SetInt("SIMFILLRATE", 0);
    rt.GetPrefs().SetString("EAREWARDEDZONE", "rewardedZone");
    LogCapture log;
    AdsSettings s = AdsSettings::Load("Settings/Ads", &rt.GetPrefs());
    EXPECT_TRUE(s.IsReady());
    EXPECT_TRUE(s.GetValue("BANNERATTOP", false));
    EXPECT_EQ(s.GetValue("ADMOBBANNERID", "x"), "unit-banner");
    EXPECT_FLOAT_EQ(s.GetValue("SIMLOADDELAY", 2.f), 0.5f);
    EXPECT_FLOAT_EQ(s.GetValue("SIMFILLRATE", 100.f), 0.f);  // the stored setting wins
    EXPECT_EQ(s.GetValue("EAREWARDEDZONE", "rewardedVideo"), "rewardedZone");
    EXPECT_EQ(s.GetValue("ABSENT", "kept"), "kept");
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_FLOAT_EQ(s.GetValue("BROKENNUMBER", 3.f), 3.f);
    // The default's type decides how the value is read: the same key gave its text above, but text
    // is no boolean, so this read returns the default and logs the second error.
    EXPECT_FALSE(s.GetValue("ADMOBBANNERID", false));
    s.GetValue("BROKENNUMBER", 3.f);
    ASSERT_EQ(log.Errors().size(), 2u);  // one line per bad key, however often it is read
    EXPECT_NE(log.Errors()[0].find("Ads.json: setting 'BROKENNUMBER' is not a number"),
              std::string::npos);
}

TEST(AdsSettings, MissingOrBrokenFileGivesDefaultsAndOneLine) {
    const std::string dir = ::testing::TempDir() + "/ads_settings_broken";
    std::filesystem::create_directories(dir + "/Settings");
    Runtime rt({.assetsDir = dir});
    struct Case {
        const char* text;
        const char* says;
    };
    // A null text means no file at all, and 1e400 is valid JSON syntax but too large for a double.
    const Case cases[] = {{nullptr, "not found"},
                          {"{\"values\": {\"A\": ", "parse"},
                          {"{\"values\": [1]}", "values: expected an object"},
                          {"{\"values\": {\"A\": {\"b\": 1}}}", "values.A: expected"},
                          {"{\"values\": {\"A\": 1e400}}", "out_of_range"}};
    for (const Case& c : cases) {
        std::filesystem::remove(dir + "/Settings/Ads.json");
        // The temporary stream is destroyed at the end of the statement, so the file is flushed
        // and closed before Load reads it.
        if (c.text) std::ofstream(dir + "/Settings/Ads.json") << c.text;
        LogCapture log;
        AdsSettings s = AdsSettings::Load("Settings/Ads", nullptr);
        SCOPED_TRACE(c.says);
        // A failed load still counts as ready, so start-up would not sit waiting for settings that
        // cannot come.
        EXPECT_TRUE(s.IsReady());
        EXPECT_EQ(s.GetValue("A", 5), 5);
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find("Ads.json"), std::string::npos);
        EXPECT_NE(log.Errors()[0].find(c.says), std::string::npos) << log.Errors()[0];
    }
}
