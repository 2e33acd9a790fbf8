#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/ads/AdsController.h"
#include "engine/ads/SimAdNetwork.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "game/level/GameController.h"
#include "tests/support/Frame.h"

using namespace engine;
using namespace engine::ads;

namespace {

// The game's main scene on level 1 in a 540 x 960 window, with its ad manager.
struct Game {
    Game() {
        Log::SetConsole(false);
        // Stored before Start loads the scene, which picks its level from this value.
        rt.GetPrefs().SetInt("LevelIndex", 1);
    }
    bool Open(int w = 540, int h = 960) {
        return rt.Get<Renderer>().OpenWindow({w, h, true, "Tiptoe ads test"});
    }
    void Start() {
        rt.LoadSceneNow("Scenes/Main");
        Seconds(1.5f);  // the level has loaded, the layer is ready, the adverts have loaded
    }
    void Seconds(float s) {
        // Rounds to whole frames, so 1.5 s is 90 steps even if the float division lands just below
        // 90.
        for (int i = 0, n = static_cast<int>(s / kDt + 0.5f); i < n; ++i) rt.Step(kDt);
    }
    // Writes the next frame to a PNG (beside the test, or into TIPTOE_SHOTS when set).
    std::shared_ptr<Texture> Shot(const std::string& name) {
        std::filesystem::path dir = std::filesystem::canonical("/proc/self/exe").parent_path();
        if (const char* shots = std::getenv("TIPTOE_SHOTS")) dir = shots;
        const std::string path = (dir / name).string();
        bool ok = false;
        // The request names the coming frame. If success has not been reported within the two
        // steps below, ok stays false and the result is null, which callers must check.
        rt.Get<Renderer>().RequestScreenshot(path, rt.GetTime().frameCount + 1,
                                             [&](bool success) { ok = success; });
        rt.Step(kDt);
        rt.Step(kDt);
        return ok ? Texture::LoadPng(path) : nullptr;
    }

    Runtime rt{{.assetsDir = std::string(TIPTOE_SOURCE_DIR) + "/assets"}};
};

// Alpha is ignored. The tolerance of 0.06 is about 15 steps of an 8-bit channel.
bool Near(const Color& a, const Color& b, float tol = 0.06f) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

Color At(const Texture& shot, Vector2 screen) {  // origin bottom-left
    // Image rows run from the top and screen y from the bottom: in a 960-pixel-high shot, y = 5
    // reads row 954.
    return shot.GetPixel(static_cast<int>(screen.x),
                         shot.Height() - 1 - static_cast<int>(screen.y));
}

}  // namespace

TEST(AdsDisplay, RewardedVideoOverlayOverLevelOneThenTheBanner) {
    Game g;
    if (!g.Open()) GTEST_SKIP() << "no display";
    g.Start();
    AdsController* ads = AdsController::Instance();
    ASSERT_TRUE(ads && ads->ready);
    ASSERT_TRUE(game::GameController::Instance()->IsLevelLoaded);

    // The banner strip along the bottom edge, over the level.
    SimAdNetwork& net = g.rt.Get<SimAdNetwork>();
    ASSERT_TRUE(net.BannerObject() && net.BannerObject()->ActiveInHierarchy());
    auto banner = g.Shot("ads_banner_level1.png");
    ASSERT_TRUE(banner);
    EXPECT_TRUE(Near(At(*banner, {270, 5}), {0.98f, 0.97f, 0.93f, 1}));
    EXPECT_FALSE(Near(At(*banner, {20, 300}),
                      {0.98f, 0.97f, 0.93f, 1}));  // the level above it, beside the how-to card

    std::optional<bool> answer;
    ads->ShowAd(
        AdType::unskipablevideo, [&](bool r) { answer = r; }, 30);
    g.Seconds(2.5f);
    auto overlay = g.Shot("ads_rewarded_overlay_level1.png");
    ASSERT_TRUE(overlay);
    // The dark backdrop covers the level and the banner; the gold bar is half run.
    EXPECT_TRUE(Near(At(*overlay, {20, 480}), {0.06f, 0.07f, 0.11f, 1}));
    EXPECT_FALSE(Near(At(*overlay, {270, 5}), {0.98f, 0.97f, 0.93f, 1}));
    UISystem& ui = g.rt.Get<UISystem>();
    auto* bar = ui.FindByPath("SimAdOverlay/Safe/BarBack")->GetComponent<RectTransform>();
    Rect b = bar->ScreenRect();
    EXPECT_TRUE(Near(At(*overlay, {b.x + b.width * 0.3f, b.Center().y}), {1, 0.78f, 0.25f, 1}));
    EXPECT_FALSE(Near(At(*overlay, {b.x + b.width * 0.8f, b.Center().y}), {1, 0.78f, 0.25f, 1}));
    EXPECT_FALSE(ui.FindByPath("SimAdOverlay/Safe/Close"));  // not before the video has run
    EXPECT_FALSE(answer);

    g.Seconds(3.2f);
    EXPECT_EQ(answer, std::optional<bool>(true));
    EXPECT_FALSE(net.OverlayObject()->ActiveInHierarchy());
}

TEST(AdsDisplay, OnATallPhoneTheBannerAndTheCloseButtonKeepClearOfTheInsets) {
    Game g;
    if (!g.Open(1080, 2400)) GTEST_SKIP() << "no display";
    g.Start();
    UISystem& ui = g.rt.Get<UISystem>();
    const Rect safe = ui.SafeRect();
    // With no insets the checks below would pass without proving anything, so the test stops here.
    ASSERT_GT(safe.yMin(), 0);     // a home bar
    ASSERT_LT(safe.yMax(), 2400);  // a status bar
    ASSERT_TRUE(g.Shot("ads_banner_level1_1080x2400.png"));
    auto* strip = ui.FindByPath("SimAdBanner/Safe/Strip")->GetComponent<RectTransform>();
    // Screen y grows upwards, so yMin is the strip's bottom edge, which must sit on the edge of
    // the safe area to within a pixel.
    EXPECT_NEAR(strip->ScreenRect().yMin(), safe.yMin(), 1);

    AdsController::Instance()->ShowAd(AdType::interstitial, {}, 30);
    // Late enough for the close button to have appeared, early enough that the simulated viewer
    // has not yet pressed it.
    g.Seconds(5.2f);
    ASSERT_TRUE(g.Shot("ads_interstitial_close_1080x2400.png"));
    SceneObject* close = ui.FindByPath("SimAdOverlay/Safe/Close");
    ASSERT_TRUE(close);
    EXPECT_LE(close->GetComponent<RectTransform>()->ScreenRect().yMax(), safe.yMax() + 1);
}
