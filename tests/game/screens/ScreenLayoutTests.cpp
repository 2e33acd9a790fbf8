// Every screen of the game on a 9:16, a 9:19.5 and a 9:20 phone, with the banner up: each
// button lies above the banner, inside the safe area, and a tap at its centre reaches it (the
// shop's buy, roulette and +250 buttons sat half under the banner at 1080 x 2400).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "game/core/EventManager.h"
#include "game/level/GameController.h"
#include "game/screens/OptionsPanel.h"
#include "tests/support/Frame.h"

using namespace engine;

namespace {

struct Phone {
    const char* name;
    int width, height;
};

struct Game {
    Runtime rt{{.assetsDir = std::string(TIPTOE_SOURCE_DIR) + "/assets"}};
    UISystem& ui = rt.Get<UISystem>();

    explicit Game(Phone phone, bool firstStart = false) {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        rt.Get<Renderer>().SetViewSize(phone.width, phone.height);
        rt.GetPrefs().SetInt("LevelIndex", 2);
        rt.GetPrefs().SetInt("TutorialWasShown", firstStart ? 0 : 1);
        rt.LoadSceneNow("Scenes/Main");
        // Until the level is up and the simulated network's banner is on the screen.
        for (int i = 0; i < 600 && !BannerShown(); ++i) rt.Step(kDt);
    }
    bool BannerShown() const {
        for (Canvas* c : ui.Canvases())
            if (c->GetSceneObject()->GetName() == "SimAdBanner") return true;
        return false;
    }
    void Seconds(float s) {
        for (float t = 0; t < s; t += kDt) rt.Step(kDt);
    }
    void TapAt(Vector2 p) {
        rt.Get<InputSystem>().InjectPointer(PointerAction::Down, p);
        rt.Step(kDt);
        rt.Get<InputSystem>().InjectPointer(PointerAction::Up, p);
        rt.Step(kDt);
    }
};

bool Below(SceneObject* o, SceneObject* root) {
    for (; o; o = o->Parent())
        if (o == root) return true;
    return false;
}

// Scrolled out of its view: a tile that a swipe brings back, not a misplaced one.
bool ClippedAway(SceneObject* o, Vector2 point) {
    for (SceneObject* p = o; p; p = p->Parent())
        if (auto* mask = p->GetComponent<RectMask>(); mask && mask->IsEnabled())
            if (auto* rt = p->GetComponent<RectTransform>();
                rt && !rt->ScreenRect().Contains(point))
                return true;
    return false;
}

// Every button under `root` that shows: above the banner, in the safe area, and the one a
// tap at its centre finds. Returns how many were checked.
int CheckButtons(Game& g, SceneObject* root) {
    const Rect play = g.ui.PlayRect();
    int checked = 0;
    root->ForEachInHierarchy([&](SceneObject* o) {
        auto* button = o->GetComponent<Button>();
        auto* rt = o->GetComponent<RectTransform>();
        if (!button || !rt || !button->IsActiveAndEnabled()) return;
        const Vector2 centre = rt->ScreenRect().Center();
        if (ClippedAway(o, centre)) return;
        ++checked;
        EXPECT_TRUE(play.Contains(centre))
            << o->GetName() << " at (" << centre.x << ", " << centre.y << "), play area y "
            << play.yMin() << ".." << play.yMax();
        Graphic* hit = g.ui.Raycast(centre);
        EXPECT_TRUE(hit && Below(hit->GetSceneObject(), o))
            << "a tap on " << o->GetName() << " reaches "
            << (hit ? hit->GetSceneObject()->GetName() : std::string("nothing"));
    });
    return checked;
}

// The first shape of a canvas drawn above the card's own that covers part of the card (the
// shop layer's coin counter sat on the how-to card's corner), or "".
std::string DrawnOver(Game& g, SceneObject* card) {
    Canvas* own = nullptr;
    for (SceneObject* o = card; o && !own; o = o->Parent()) own = o->GetComponent<Canvas>();
    const Rect r = card->GetComponent<RectTransform>()->ScreenRect();
    std::string found;
    for (Canvas* canvas : g.ui.Canvases()) {
        if (!own || canvas->sortOrder <= own->sortOrder || !canvas->IsActiveAndEnabled()) continue;
        canvas->GetSceneObject()->ForEachInHierarchy([&](SceneObject* o) {
            auto* shape = o->GetComponent<Graphic>();
            auto* rt = o->GetComponent<RectTransform>();
            if (!found.empty() || !shape || !rt || !shape->IsActiveAndEnabled() ||
                shape->DrawColor().a <= 0.01f)
                return;
            const Rect s = rt->ScreenRect();
            const float x = std::min(r.xMax(), s.xMax()) - std::max(r.x, s.x);
            const float y = std::min(r.yMax(), s.yMax()) - std::max(r.y, s.y);
            if (x > 1 && y > 1) found = o->GetName();
        });
    }
    return found;
}

SceneObject* Find(Game& g, const std::string& path) {
    SceneObject* o = g.ui.FindByPath(path);
    EXPECT_TRUE(o) << path;
    return o;
}

}  // namespace

TEST(ScreenLayout, EveryButtonOfEveryScreenTakesATapAtItsCentreAboveTheBanner) {
    for (Phone phone :
         {Phone{"9:16", 1080, 1920}, Phone{"9:19.5", 1080, 2340}, Phone{"9:20", 1080, 2400}}) {
        SCOPED_TRACE(phone.name);
        Game g(phone);
        ASSERT_TRUE(g.BannerShown());
        ASSERT_GT(g.ui.BannerBandTop(), g.ui.SafeRect().yMin());

        SceneObject* hud = Find(g, "Canvas/Hud");
        ASSERT_TRUE(hud);
        EXPECT_GE(CheckButtons(g, hud), 2);

        // The shop opens from its button; its actions are the ones that sat under the banner.
        g.TapAt(g.ui.ScreenCenterOf("Canvas/Hud/ShopButton").value_or(Vector2{0, 0}));
        g.Seconds(1.5f);
        SceneObject* shop = g.ui.FindByPath("ShopCanvas/Window");
        ASSERT_TRUE(shop && shop->ActiveInHierarchy());
        EXPECT_GE(CheckButtons(g, shop), 4);
        // A locked look shows the buy button beside the roulette and the free coins.
        g.TapAt(g.ui.ScreenCenterOf("ShopCanvas/Window/Sheet/Pages/Page0/Content/OutfitTomato")
                    .value_or(Vector2{0, 0}));
        g.Seconds(0.5f);
        SceneObject* buy = g.ui.FindByPath("ShopCanvas/Window/Sheet/Actions/Buy");
        EXPECT_TRUE(buy && buy->ActiveInHierarchy());
        EXPECT_GE(CheckButtons(g, shop), 5);
        g.TapAt(g.ui.ScreenCenterOf("ShopCanvas/Window/Close").value_or(Vector2{0, 0}));
        g.Seconds(1.5f);
        EXPECT_FALSE(shop->ActiveInHierarchy()) << "its close button took the tap";

        // Settings slide in from their button.
        g.TapAt(g.ui.ScreenCenterOf("Canvas/Hud/OptionsButton").value_or(Vector2{0, 0}));
        g.Seconds(1.5f);
        SceneObject* options = Find(g, "Canvas/OptionsScreen");
        ASSERT_TRUE(options);
        EXPECT_TRUE(FindObjectOfType<game::OptionsPanel>()->IsShowing);
        EXPECT_GE(CheckButtons(g, options), 3);
        EXPECT_EQ(DrawnOver(g, Find(g, "Canvas/OptionsScreen/Sheet/Safe/CardRoot/Card")), "")
            << "drawn over the settings card";
        g.TapAt(g.ui.ScreenCenterOf("Canvas/OptionsScreen/Sheet/Safe/CardRoot/Card/CloseButton")
                    .value_or(Vector2{0, 0}));
        g.Seconds(1.5f);
        EXPECT_FALSE(FindObjectOfType<game::OptionsPanel>()->IsShowing);
    }
}

// The cards the game's flow puts up: the how-to card at a first start, the pause card when the
// window loses focus, and the win, fail and game-over cards from their events. Nothing of the
// layers above (the shop's coin counter and badge) lies on a card.
TEST(ScreenLayout, EveryCardsButtonsTakeATapAtTheirCentreAboveTheBanner) {
    struct Card {
        const char* path;
        const char* event;  // raised to bring the card up; none: brought up otherwise
    };
    for (Phone phone :
         {Phone{"9:16", 1080, 1920}, Phone{"9:19.5", 1080, 2340}, Phone{"9:20", 1080, 2400}}) {
        for (Card card :
             {Card{"Canvas/TutorialScreen", nullptr}, Card{"Canvas/PauseScreen", nullptr},
              Card{"Canvas/WinScreen", "OnWin"}, Card{"Canvas/FailScreen", "OnFail"},
              Card{"Canvas/GameOverScreen", "OnGameOver"}}) {
            SCOPED_TRACE(std::string(phone.name) + " " + card.path);
            const bool tutorial = std::string(card.path) == "Canvas/TutorialScreen";
            Game g(phone, tutorial);
            ASSERT_TRUE(g.BannerShown());
            if (card.event) game::EventManager::Instance()->InvokeEvent(card.event);
            if (std::string(card.path) == "Canvas/PauseScreen") g.rt.SetFocus(false);
            g.Seconds(4);  // delays and entrances play out
            SceneObject* o = Find(g, card.path);
            ASSERT_TRUE(o);
            EXPECT_GE(CheckButtons(g, o), 1);
            SceneObject* body = Find(g, std::string(card.path) + "/Panel/Safe/CardRoot/Card");
            ASSERT_TRUE(body && body->ActiveInHierarchy());
            EXPECT_EQ(DrawnOver(g, body), "") << "drawn over the card";
        }
    }
}
