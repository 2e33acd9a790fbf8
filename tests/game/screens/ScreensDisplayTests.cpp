/*
 * Opens a real window, brings up each screen in turn and saves it as a PNG that is read back for
 * checking. ScreensGame is used in a fixed order: construct it to set preferences, Open the
 * window, Start the scene, then take any number of Shots. The first test walks through the win,
 * how-to, settings and shop screens for each language and text size, closing each one before the
 * next, and counts title-coloured pixels. The second puts a guard on alarm in a museum level under
 * both palettes and checks only that the pictures could be taken and loaded. Without a display
 * both tests skip.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextTable.h"
#include "engine/ui/UISystem.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/PlayerSettings.h"
#include "game/guards/CharacterAI.h"
#include "game/level/GameController.h"
#include "game/player/Character.h"
#include "game/player/CharacterMover.h"
#include "game/player/HoldableObject.h"
#include "game/player/Holder.h"
#include "game/screens/OptionsPanel.h"
#include "game/shop/ShopItem.h"
#include "game/shop/ShopItemScriptable.h"
#include "game/shop/ShopPanel.h"
#include "tests/support/Frame.h"

// Pictures of the screens players read most, in every language and at the largest text size,
// and of a museum level in the colour-blind palette, for a person to look at (beside the test
// binary, or in TIPTOE_SHOTS). Each picture is also checked for drawn words where its title is.

using namespace engine;

namespace {
// Used both for the LevelIndex preference and in the picture names, so the two stay in step.
constexpr int kMuseumLevel = 38;

struct ScreensGame {
    Runtime rt{{.assetsDir = std::string(TIPTOE_SOURCE_DIR) + "/assets"}};

    // The scene isn't loaded here, which leaves room for a test to add preferences of its own
    // before Start.
    explicit ScreensGame(int level = 1) {
        Log::SetConsole(false);
        rt.GetPrefs().SetInt("LevelIndex", level);
        rt.GetPrefs().SetInt("TutorialWasShown", 1);
    }
    // False means no window could be opened; callers skip the test then, before any scene is
    // loaded.
    bool Open(int w, int h) {
        return rt.Get<Renderer>().OpenWindow({w, h, true, "Tiptoe screens"});
    }
    void Start() {
        rt.LoadSceneNow("Scenes/Main");
        Seconds(1.5f);
    }
    void Seconds(float s) {
        for (int i = 0, n = static_cast<int>(s / kDt + 0.5f); i < n; ++i) rt.Step(kDt);
    }
    // Saves a picture and returns it as loaded from disk, or null if the capture reported failure.
    // Each call also moves the game on by two steps. The default folder comes from /proc/self/exe,
    // so this relies on Linux; TIPTOE_SHOTS replaces that folder.
    std::shared_ptr<Texture> Shot(const std::string& name) {
        std::filesystem::path dir = std::filesystem::canonical("/proc/self/exe").parent_path();
        if (const char* shots = std::getenv("TIPTOE_SHOTS")) dir = shots;
        const std::string path = (dir / name).string();
        bool ok = false;
        // The capture is booked for the coming frame, and the steps below let it happen. The
        // callback writes to the local ok by reference, so the result has to arrive before this
        // function returns.
        rt.Get<Renderer>().RequestScreenshot(path, rt.GetTime().frameCount + 1,
                                             [&](bool success) { ok = success; });
        rt.Step(kDt);
        rt.Step(kDt);
        return ok ? Texture::LoadPng(path) : nullptr;
    }
    SceneObject* Find(const std::string& path) { return rt.Get<UISystem>().FindByPath(path); }
};

// Pixels in a label's box that are near the label's colour: its glyphs were drawn.
int InkPixels(const Texture& shot, const Text& label) {
    const Rect r = label.GetRectTransform()->ScreenRect();
    int count = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x) {
            // A label may reach past the edge of the picture; that part is left out of the count.
            if (x < 0 || y < 0 || x >= shot.Width() || y >= shot.Height()) continue;
            // Rows are mirrored between the label's rectangle and the picture: in a shot 960
            // pixels high, y = 0 reads row 959 and y = 959 reads row 0.
            const Color c = shot.GetPixel(x, shot.Height() - 1 - y);
            // The three channel differences are summed: 0.08 in each gives 0.24 and counts, 0.09
            // in each gives 0.27 and doesn't. This lets slightly blended glyph pixels through.
            if (std::abs(c.r - label.color.r) + std::abs(c.g - label.color.g) +
                    std::abs(c.b - label.color.b) <
                0.25f)
                ++count;
        }
    return count;
}

// The ASSERTs leave only this helper, so after a failed picture the test still goes on to the next
// screen. titlePath must name an object that has a Text, because the component is dereferenced
// directly.
void ExpectWords(ScreensGame& g, const std::shared_ptr<Texture>& shot,
                 const std::string& titlePath) {
    ASSERT_TRUE(shot);
    SceneObject* title = g.Find(titlePath);
    ASSERT_TRUE(title) << titlePath;
    EXPECT_GT(InkPixels(*shot, *title->GetComponent<Text>()), 150) << titlePath;
}

}  // namespace

TEST(ScreensDisplay, WinHowToSettingsAndShopInEveryLanguageAndAtTheLargestText) {
    for (const auto& [width, height] : {std::pair{540, 960}, std::pair{432, 960}}) {
        ScreensGame g;
        // The skip returns from the whole test, so the second window size isn't tried either.
        if (!g.Open(width, height)) GTEST_SKIP() << "no display";
        g.Start();
        TextTable& table = g.rt.Get<TextTable>();
        // Compares by cross-multiplying in integers: 960 * 9 = 8640 equals 540 * 16, hence 9x16,
        // while 432 * 16 = 6912 doesn't match and gives 9x20.
        const std::string aspect = height * 9 == width * 16 ? "9x16" : "9x20";
        // Every language for a person to look at (TIPTOE_SHOTS set); in the suite the longest
        // Latin one and the Japanese one, which stand for the others.
        std::vector<std::string> languages = table.Languages();
        if (!std::getenv("TIPTOE_SHOTS")) languages = {"de", "ja"};
        for (const std::string& language : languages) {
            for (int percent : {100, 150}) {
                // The tall window is taken only at 150 percent. With two languages that makes four
                // rounds at 9x16 and two at 9x20, each with four pictures.
                if (aspect == "9x20" && percent == 100) continue;
                table.SetLanguage(language);
                game::PlayerSettings::Current()->SetTextSize(percent);
                // Goes into every file name, as in screen_win_de_150_9x20.png, so no round
                // overwrites another's pictures.
                const std::string tag = language + "_" + std::to_string(percent) + "_" + aspect;
                SCOPED_TRACE(tag);

                game::EventManager::Instance()->InvokeEvent(game::events::OnWin);
                g.Seconds(1.6f);
                ExpectWords(g, g.Shot("screen_win_" + tag + ".png"),
                            "Canvas/WinScreen/Panel/Safe/CardRoot/Card/Title");
                // Hidden directly, without going through the game's flow, so that the card doesn't
                // cover the next screen; the event is raised again in the next round.
                g.Find("Canvas/WinScreen/Panel")->SetActive(false);

                game::EventManager::Instance()->InvokeEvent(game::events::OnTutorialStart);
                g.Seconds(0.5f);
                ExpectWords(g, g.Shot("screen_howto_" + tag + ".png"),
                            "Canvas/TutorialScreen/Panel/Safe/CardRoot/Card/Title");
                g.Find("Canvas/TutorialScreen/Panel")->SetActive(false);

                game::OptionsPanel* options = FindObjectOfType<game::OptionsPanel>();
                ASSERT_TRUE(options);
                // Switch toggles the panel: this call shows it and the one after the picture hides
                // it, so the two must stay paired.
                options->Switch();
                g.Seconds(0.5f);
                ExpectWords(g, g.Shot("screen_settings_" + tag + ".png"),
                            "Canvas/OptionsScreen/Sheet/Safe/CardRoot/Card/Title");
                options->Switch();
                g.Seconds(0.4f);

                game::ShopPanel* shop = game::ShopPanel::Instance();
                shop->Activate();
                // A locked entry tapped: the buy button names it.
                for (auto& tile : shop->merch[0].items)
                    if (!tile->isOpened && tile->item && tile->item->isCanBuyForAds) {
                        // Only the first match on the first page is tapped; the buy button then
                        // has a name to show in the picture.
                        shop->ShopItemActivated(tile.Get());
                        break;
                    }
                g.Seconds(0.5f);
                ExpectWords(g, g.Shot("screen_shop_" + tag + ".png"), "ShopCanvas/Window/Title");
                shop->Disactivate();
                g.Seconds(0.2f);
            }
        }
    }
}

// A level of the museum chapter (levels 31 to 40): calm cones, then a guard on alarm at two
// moments of its pulse: the player, carrying an object, steps in front of the nearest guard.
TEST(ScreensDisplay, MuseumLevelInTheColourBlindPalette) {
    for (bool colourBlind : {false, true}) {
        ScreensGame g(kMuseumLevel);
        // Has to come before Start, so the level is built with the palette already chosen.
        g.rt.GetPrefs().SetInt(game::PlayerSettings::kColourBlind, colourBlind ? 1 : 0);
        if (!g.Open(540, 960)) GTEST_SKIP() << "no display";
        g.Start();
        g.Seconds(1);
        const std::string palette = colourBlind ? "colourblind" : "default";
        ASSERT_TRUE(g.Shot("level" + std::to_string(kMuseumLevel) + "_" + palette + ".png"));

        game::GameController* gc = game::GameController::Instance();
        ASSERT_TRUE(gc && gc->CurrentCharacterMover);
        game::Character* player = gc->CurrentCharacterMover->GetCharacter();
        game::HoldableObject* loose = nullptr;
        // There is no break, so the last object that isn't a mission object is the one kept.
        for (game::HoldableObject* o : FindObjectsOfType<game::HoldableObject>())
            if (!o->IsMission()) loose = o;
        ASSERT_TRUE(player && loose);
        // The object is put straight into the player's hands, with no walking or picking up to
        // simulate.
        player->GetHolder()->PerformHold(loose);
        std::vector<game::CharacterAI*> guards = FindObjectsOfType<game::CharacterAI>();
        ASSERT_FALSE(guards.empty());
        Transform* guard = guards.front()->GetTransform();
        // Three units along the guard's forward direction, which places the player right in front
        // of the first guard in the list.
        player->GetTransform()->SetPosition(guard->Position() + guard->Forward() * 3.f);
        bool alarm = false;
        // Seconds(kDt) rounds 1.5 down to exactly one step, so the guards are polled after each of
        // at most 60 steps. Any guard giving chase ends the wait, which puts the first alarm
        // picture close to the start of the alarm.
        for (int i = 0; i < 60 && !alarm; ++i) {
            g.Seconds(kDt);
            for (game::CharacterAI* ai : guards) alarm = alarm || ai->IsChasing();
        }
        EXPECT_TRUE(alarm);
        ASSERT_TRUE(
            g.Shot("level" + std::to_string(kMuseumLevel) + "_" + palette + "_alarm_a.png"));
        // The previous Shot used two steps as well, so the two alarm pictures lie slightly more
        // than 0.25 seconds apart.
        g.Seconds(0.25f);  // half a pulse later
        ASSERT_TRUE(
            g.Shot("level" + std::to_string(kMuseumLevel) + "_" + palette + "_alarm_b.png"));
    }
}
