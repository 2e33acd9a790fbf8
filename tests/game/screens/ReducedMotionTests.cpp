/*
 * Plays the shop roulette and the win stars in the real main scene, each once with full motion and
 * once with reduced motion, and measures what the tiles and stars do on screen. A fresh MainScene
 * per pass writes the setting, loads the scene and lets it settle. Each test then starts its
 * moment and advances one step at a time, folding every frame into running extremes and flags. The
 * two modes are told apart from those totals only after the animation has reported its end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UISystem.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/PlayerSettings.h"
#include "game/screens/StarsReveal.h"
#include "game/shop/ShopItem.h"
#include "game/shop/ShopPanel.h"
#include "game/shop/UnlockRoulette.h"
#include "tests/support/Frame.h"

// The shipped screens with and without reduced motion: where the game moves things for
// emphasis (the roulette's jumping tiles, the win card's popping stars), players who asked for
// less motion see the same moments as lights and fades that stay in place.

using namespace engine;

namespace {

struct MainScene {
    Runtime rt{{.assetsDir = std::string(TIPTOE_SOURCE_DIR) + "/assets"}};

    explicit MainScene(bool reducedMotion) {
        Log::SetConsole(false);
        // The preferences go in before LoadSceneNow, so the scene already finds the motion
        // setting, the level and the finished tutorial when it starts up.
        rt.GetPrefs().SetInt("LevelIndex", 1);
        rt.GetPrefs().SetInt("TutorialWasShown", 1);
        rt.GetPrefs().SetInt(game::PlayerSettings::kReducedMotion, reducedMotion ? 1 : 0);
        rt.Get<UISystem>().SetScreenSize(1080, 1920);
        rt.LoadSceneNow("Scenes/Main");
        Seconds(1);
    }
    void Seconds(float s) {
        // Adding 0.5 before the cast rounds to the nearest whole step, so a quotient such as
        // 11.9999 still runs 12 steps rather than 11.
        for (int i = 0, n = static_cast<int>(s / kDt + 0.5f); i < n; ++i) rt.Step(kDt);
    }
};

// How far a tile's frame stands from its place: units moved plus degrees turned.
float Displacement(game::ShopItem* tile) {
    Transform* frame = tile->GetTransform()->Find("Frame");
    // A tile without a Frame counts as unmoved; the full-motion pass, which demands movement,
    // shows that frames are really found.
    if (!frame) return 0;
    const Vector3 p = frame->LocalPosition();
    const Quaternion q = frame->LocalRotation();
    // The w of a unit quaternion is the cosine of half the angle: w = 0.9962 gives 5 degrees,
    // doubled to 10. abs treats q and -q as the same rotation, and min keeps a w rounded just
    // above 1 from making acos return NaN.
    const float degrees = 2 * std::acos(std::min(1.f, std::abs(q.w))) * 57.2958f;
    return std::sqrt(p.x * p.x + p.y * p.y) + degrees;
}

bool IsLit(game::ShopItem* tile) {
    Transform* lit = tile->GetTransform()->Find("Frame/Lit");
    return lit && lit->GetSceneObject()->ActiveSelf();
}

}  // namespace

TEST(ReducedMotion, TheRouletteLightsTilesInPlaceInsteadOfMakingThemJump) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
        MainScene m(reduced);
        game::ShopPanel* shop = game::ShopPanel::Instance();
        // Passing true includes inactive objects, which matters because the lookup comes before
        // the shop is opened.
        auto* roulette = FindObjectOfType<game::UnlockRoulette>(true);
        ASSERT_TRUE(shop && roulette);
        shop->SetCoins(5000);
        shop->Activate();
        m.Seconds(0.2f);
        // Taken before the roll, so the same set of tiles is watched to the end whatever the roll
        // unlocks.
        const std::vector<game::ShopItem*> candidates = roulette->GetClosedShopItems();
        ASSERT_GE(candidates.size(), 3u);
        roulette->StartRoulette();
        ASSERT_TRUE(roulette->IsRolling());
        float moved = 0;
        size_t mostLitAtOnce = 0;
        std::set<game::ShopItem*> everLit;
        // The cap of 600 steps turns a roulette that never stops into a failure of the assertion
        // below instead of a hang.
        for (int frame = 0; frame < 600 && roulette->IsRolling(); ++frame) {
            m.rt.Step(kDt);
            size_t lit = 0;
            for (game::ShopItem* tile : candidates) {
                moved = std::max(moved, Displacement(tile));
                if (IsLit(tile)) ++lit, everLit.insert(tile);
            }
            mostLitAtOnce = std::max(mostLitAtOnce, lit);
        }
        ASSERT_FALSE(roulette->IsRolling());
        for (game::ShopItem* tile : candidates) EXPECT_FALSE(IsLit(tile)) << "a light left on";
        if (reduced) {
            // Covers every candidate on every frame, so one small nudge of a single tile is enough
            // to fail.
            EXPECT_FLOAT_EQ(moved, 0);
            EXPECT_EQ(mostLitAtOnce, 1u);  // one light that moves from tile to tile
            EXPECT_GE(everLit.size(), 3u);
        } else {
            EXPECT_GT(moved, 10);
            EXPECT_EQ(mostLitAtOnce, 0u);
        }
        shop->Disactivate();
    }
}

TEST(ReducedMotion, TheWinStarsFadeInWhereTheyStandInsteadOfPopping) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
        MainScene m(reduced);
        game::EventManager::Instance()->InvokeEvent(game::events::OnWin);
        auto* stars = FindObjectOfType<game::StarsReveal>();
        ASSERT_TRUE(stars);
        Transform* row = stars->GetTransform();
        ASSERT_EQ(row->ChildCount(), 3);
        // Both extremes start at the resting scale of 1, so they stay there unless some star is
        // seen smaller or larger.
        float smallest = 1, largest = 1;
        bool leftBeforeRight = false, halfFaded = false;
        for (int frame = 0; frame < 120 && !stars->IsDone(); ++frame) {
            m.rt.Step(kDt);
            std::vector<float> alpha;
            for (int i = 0; i < row->ChildCount(); ++i) {
                Transform* star = row->GetChild(i);
                smallest = std::min(smallest, star->LocalScale().x);
                largest = std::max(largest, star->LocalScale().x);
                alpha.push_back(star->GetComponent<CanvasGroup>()->alpha);
                // A star must be caught strictly between 0.2 and 0.8: an alpha of 0.5 counts,
                // while a star that snaps from 0 to 1 never sets the flag.
                halfFaded = halfFaded || (alpha.back() > 0.2f && alpha.back() < 0.8f);
            }
            // Needs a single frame in which the first star already shows and the last is still
            // fully transparent.
            leftBeforeRight = leftBeforeRight || (alpha.front() > 0 && alpha.back() == 0);
        }
        ASSERT_TRUE(stars->IsDone());
        EXPECT_TRUE(leftBeforeRight) << "the stars arrive one after another";
        for (int i = 0; i < row->ChildCount(); ++i) {
            // Both modes must end in the same picture: full size and fully opaque.
            EXPECT_FLOAT_EQ(row->GetChild(i)->LocalScale().x, 1);
            EXPECT_FLOAT_EQ(row->GetChild(i)->GetComponent<CanvasGroup>()->alpha, 1);
        }
        if (reduced) {
            EXPECT_FLOAT_EQ(smallest, 1);
            EXPECT_FLOAT_EQ(largest, 1);
            EXPECT_TRUE(halfFaded);
        } else {
            // A pop starts small and overshoots its final size, so both ends of the range are
            // checked.
            EXPECT_LT(smallest, 0.3f);
            EXPECT_GT(largest, 1.15f);
        }
    }
}
