/*
 * Runs the shop in a launched game and checks how coins reach the balance: carried by flying
 * coins, earned by an advert, or at once with reduced motion. Adverts come from a scripted
 * provider that holds a request's callback until the test answers it. Every test calls Launch
 * first, because the managers and the objects looked up by name belong to the running game; AddAds
 * comes next where adverts are needed. The tests move time on in whole frames. Stored values are
 * read through a fresh Prefs on the data folder, which shows what has reached the file, not the
 * balance on screen.
 */
#include <functional>

#include "engine/ads/AdsController.h"
#include "engine/ads/IAdsProvider.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "game/core/EventManager.h"
#include "game/core/PlayerSettings.h"
#include "game/shop/CoinsForAdsManager.h"
#include "game/shop/FlyingCoin.h"
#include "game/shop/FlyingCoinsManager.h"
#include "tests/game/shop/ShopFixture.h"

using namespace engine;
using namespace game;

namespace {
// An ad network that answers when the test says so.
class ScriptedAds : public Behaviour, public ads::IAdsProvider {
public:
    void SetSettings(std::shared_ptr<ads::AdsSettings>) override {}
    void Init() override {}
    void ShowAd(ads::AdType type, std::function<void(bool)> onFinish) override {
        shown.push_back(type);
        // Kept, not called, so the request stays open across frames; a new request replaces one
        // still unanswered.
        pending = std::move(onFinish);
    }
    void HideAd(ads::AdType) override {}
    bool IsAdReady(ads::AdType) override { return true; }
    bool IsBannerShowing() override { return false; }
    void HideBanner() override {}
    float Chance() const override { return 100; }
    bool OnOdd() const override { return true; }
    bool OnEven() const override { return true; }
    CallbackList<>& UpdateCallbacks() override { return update; }
    const std::string& ProviderName() const override { return name; }
    void Answer(bool watched) {
        // The callback leaves the member before it runs, so a request made from inside it can set
        // a new one that is not wiped afterwards. A second Answer finds nothing and does nothing.
        auto answer = std::move(pending);
        pending = nullptr;
        if (answer) answer(watched);
    }

    std::vector<ads::AdType> shown;
    std::function<void(bool)> pending;
    // This list and the name are members because the provider hands out references to them.
    CallbackList<> update;
    std::string name = "Scripted";
};

class CoinsTest : public ShopFixture {
protected:
    CoinsForAdsManager& Awards() { return *CoinsForAdsManager::Instance(); }
    // Looks below the scene's canvas without a null check, so Launch must have built the scene.
    Transform* Named(const char* name) {
        return runtime_->GetScene().FindObjectOfType<Canvas>()->GetTransform()->Find(name);
    }
    ScriptedAds* AddAds() {
        SceneObject* o = SceneObject::Create("Ads");
        auto* network = o->AddComponent<ScriptedAds>();
        auto* layer = o->AddComponent<ads::AdsController>();
        // The provider joins the list before any frame runs, so the layer finds it when it starts
        // up.
        layer->providers.emplace_back(network);
        Step(2);  // the layer starts up
        return network;
    }
    int Seconds(float s) {
        // Adding 0.5 rounds to the nearest frame, so 0.3 s gives 18 frames even if the division
        // comes out just under 18.
        const int frames = static_cast<int>(s / kDt + 0.5f);
        Step(frames);
        return frames;
    }
};
}  // namespace

// Each award adds its own count when its first coin lands, so awards that overlap all count;
// what is owed is stored from the moment an award starts.
TEST_F(CoinsTest, OverlappingAwardsAllCountAndAreStoredFromTheirStart) {
    Launch({{"Coins", "100"}});
    int finished = 0;
    EventManager::Instance()->AddListener("OnFinishGetAward",
                                          EventManager::PlainListener([&] { ++finished; }));
    int rewarded = 0;
    Awards().GetCoins(50, 3, Named("Source"), Named("Balance"), [&] { ++rewarded; });
    Step(5);
    Awards().GetCoins(70, 3, Named("Source"), Named("Balance"), {});
    Shop().SetCoins(Shop().Coins() - 30);  // a purchase while the coins fly
    // The file holds 100 + 50 + 70 = 220: both awards are in it, the 30 just spent is not yet.
    EXPECT_EQ(engine::Prefs(data_).GetInt("Coins"), 220);
    EXPECT_EQ(Shop().Coins(), 70);
    Seconds(0.3f);
    EXPECT_EQ(Shop().Coins(), 70);  // still in the air
    Seconds(0.4f);
    // 70 on screen + 50 + 70 = 190, so landing adds to the current balance and the purchase
    // survives.
    EXPECT_EQ(Shop().Coins(), 190);
    EXPECT_EQ(rewarded, 1);
    // The event fires once for each award, also for the second, which has no callback.
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(engine::Prefs(data_).GetInt("Coins"), 190);
    for (auto& coin : FlyingCoinsManager::Instance()->coinsPool.PooledObjects)
        EXPECT_FALSE(coin->GetSceneObject()->ActiveSelf());  // every coin went back to the pool
}

// Without a burst the whole time is flight: on a straight, even path the coin is half-way at
// half the time.
TEST_F(CoinsTest, WithoutABurstTheCoinFliesFromTheStartAtOnce) {
    Launch();
    FlyingCoin* coin = FlyingCoinsManager::Instance()->coinsPool.GetPooledObject();
    coin->radiusTimePart = 0;
    // Zero at both ends keeps the coin on the straight line that the half-way check assumes.
    coin->offsetCurve.keys = {{0, 0}, {1, 0}};
    coin->GetSceneObject()->SetActive(true);
    const Vector3 from = Named("Source")->Position(), to = Named("Balance")->Position();
    bool landed = false;
    coin->StartFly(0.5f, Named("Source"), Named("Balance"), [&] { landed = true; });
    Step(14);  // with the set-up frame, 15 of the 30 frames
    EXPECT_NEAR(glm::length(coin->GetTransform()->Position() - (from + to) * 0.5f), 0, 1.f);
    // 18 more frames after the 14 pass the 30 that the 0.5 s flight takes.
    Seconds(0.3f);
    EXPECT_TRUE(landed);
    EXPECT_NEAR(glm::length(coin->GetTransform()->Position() - to), 0, 1e-3f);
}

TEST_F(CoinsTest, OnlyAWatchedAdvertPaysAndEveryRequestEndsOnce) {
    Launch({{"Coins", "10"}});
    ScriptedAds* ads = AddAds();
    struct Case {
        const char* what;
        std::function<void()> answer;
        // The cases share one game, so the balance carries over: 10 + 250 = 260 after the watched
        // advert, then unchanged.
        int balance;
    };
    const Case cases[] = {
        {"watched", [&] { ads->Answer(true); }, 260},
        {"skipped", [&] { ads->Answer(false); }, 260},
        {"never answered", [] {}, 260},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Awards().GetCoinsForAds(Named("Source"));
        ASSERT_FALSE(ads->shown.empty());
        EXPECT_EQ(ads->shown.back(), ads::AdType::unskipablevideo);
        c.answer();
        Seconds(2.5f);      // past the flight and the request's time limit
        // In the last case the callback is still held and really runs here, yet must not pay.
        ads->Answer(true);  // a late answer is not heard
        Seconds(1);
        EXPECT_EQ(Shop().Coins(), c.balance);
    }
}

TEST_F(CoinsTest, TheAdsButtonUnlocksAnEntryOnlyForAWatchedAdvert) {
    Launch({{"Coins", "40"}});
    ScriptedAds* ads = AddAds();
    ShopItem* ninja = Tile(0, "Ninja");
    EXPECT_FALSE(ninja->isOpened);
    // Counted from here, so adverts shown earlier do not matter.
    const size_t before = ads->shown.size();
    ninja->adsButton->Press();
    ASSERT_EQ(ads->shown.size(), before + 1);
    ads->Answer(false);
    EXPECT_FALSE(ninja->isOpened);
    ninja->adsButton->Press();
    ads->Answer(true);
    EXPECT_TRUE(ninja->isOpened);
    EXPECT_EQ(Shop().merch[0].current, "Ninja");
    EXPECT_EQ(Shop().Coins(), 40);
    EXPECT_EQ(engine::Prefs(data_).GetInt("Merch0IsItemOpenedNinja"), 1);
}

// With reduced motion no coin flies: the award is credited at once.
TEST_F(CoinsTest, WithReducedMotionTheAwardArrivesAtOnceWithoutCoins) {
    Launch({{"Coins", "100"}, {PlayerSettings::kReducedMotion, "1"}});
    int rewarded = 0;
    Awards().GetCoins(50, 10, Named("Source"), Named("Balance"), [&] { ++rewarded; });
    // No frame runs after GetCoins, so balance, callback and file must all be done within that
    // call.
    EXPECT_EQ(Shop().Coins(), 150);
    EXPECT_EQ(rewarded, 1);
    EXPECT_EQ(engine::Prefs(data_).GetInt("Coins"), 150);
    for (auto& coin : FlyingCoinsManager::Instance()->coinsPool.PooledObjects)
        EXPECT_FALSE(coin->GetSceneObject()->ActiveSelf());
}
