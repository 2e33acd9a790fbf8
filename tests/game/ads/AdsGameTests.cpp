#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/ads/AdsController.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"
#include "game/level/GameController.h"

using namespace engine;
using namespace engine::ads;

// The main scene with every advert failing to fill, as `--pref SIMFILLRATE=0` sets it up.
TEST(AdsInGame, NoFillNeverHoldsTheGameUp) {
    Log::SetConsole(false);
    Runtime rt({.assetsDir = std::string(TIPTOE_SOURCE_DIR) + "/assets"});
    rt.GetPrefs().SetInt("SIMFILLRATE", 0);
    rt.GetPrefs().SetInt("LevelIndex", 1);
    LogCapture log;
    rt.LoadSceneNow("Scenes/Main");
    for (int i = 0; i < 90; ++i) rt.Step(1.f / 60);
    AdsController* ads = AdsController::Instance();
    ASSERT_TRUE(ads && ads->ready);
    ASSERT_TRUE(game::GameController::Instance()->IsLevelLoaded);

    std::optional<bool> answer;
    ads->ShowAd(
        AdType::unskipablevideo, [&](bool r) { answer = r; }, 10);
    EXPECT_EQ(answer, std::optional<bool>(false));  // at once: nobody has a video
    const int frame = rt.GetTime().frameCount;
    for (int i = 0; i < 300; ++i) rt.Step(1.f / 60);
    EXPECT_EQ(rt.GetTime().frameCount, frame + 300);
    // Both networks keep trying, and say so through the ad log.
    EXPECT_GE(
        log.Count("HandleInterstitialFailedToLoad event received with message: No fill | AdMob"),
        2);
    EXPECT_GE(log.Count("Error: No fill | EngineAds"), 2);
    EXPECT_TRUE(log.Errors().empty()) << log.Errors()[0];
}
