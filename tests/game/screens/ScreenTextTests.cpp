#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/ads/SimAdNetwork.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextAnchor.h"
#include "engine/ui/TextTable.h"
#include "engine/ui/UISystem.h"
#include "game/core/PlayerSettings.h"
#include "game/shop/ShopItem.h"
#include "game/shop/ShopItemScriptable.h"
#include "game/shop/ShopPanel.h"
#include "tests/support/Frame.h"

// Every screen of the game (the main scene's HUD, panels, settings, how-to card, shop and its
// tiles, the advert overlay and banner) laid out in every shipped language, on phones of 9:16
// and 9:20, at each text size: no label runs out of its box, breaks a word or lies under a
// control drawn after it, and every label
// stands out from what lies under it by WCAG's 4.5:1 (3:1 for a symbol).

using namespace engine;

namespace {

struct Screens {
    Runtime rt{{.assetsDir = std::string(TIPTOE_SOURCE_DIR) + "/assets"}};

    Screens(int width, int height) {
        Log::SetConsole(false);
        rt.GetPrefs().SetInt("LevelIndex", 1);
        rt.Get<UISystem>().SetScreenSize(width, height);
        rt.LoadSceneNow("Scenes/Main");
        Seconds(1);
        // The advert overlay and the banner, as a rewarded video shows them.
        ads::SimAdNetwork& net = rt.Get<ads::SimAdNetwork>();
        net.config.loadDelay = 0;
        net.LoadRewardedVideo({}, "screens");
        Seconds(0.2f);
        if (net.RewardedVideo()) net.RewardedVideo()->Show();
        Seconds(0.5f);
    }
    void Seconds(float s) {
        for (int i = 0, n = static_cast<int>(s / kDt + 0.5f); i < n; ++i) rt.Step(kDt);
    }
    // Every label of the scene, shown or not.
    std::vector<Text*> Labels() {
        rt.Get<UISystem>().ForceUpdateCanvases();
        std::vector<Text*> out;
        for (Text* t : rt.GetScene().FindObjectsOfType<Text>(true))
            if (!t->GetText().empty() && t->GetRectTransform()) out.push_back(t);
        return out;
    }
};

std::string PathOf(const Component* c) {
    std::string path;
    for (Transform* t = c->GetTransform(); t; t = t->Parent())
        path = t->GetSceneObject()->GetName() + (path.empty() ? "" : "/" + path);
    return path;
}

// --- contrast -------------------------------------------------------------------------------

float Linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
float Luminance(const Color& c) {
    return 0.2126f * Linear(c.r) + 0.7152f * Linear(c.g) + 0.0722f * Linear(c.b);
}
Color Over(const Color& top, const Color& under) {
    const float a = std::clamp(top.a, 0.f, 1.f);
    return {top.r * a + under.r * (1 - a), top.g * a + under.g * (1 - a),
            top.b * a + under.b * (1 - a), 1};
}
float Contrast(const Color& a, const Color& b) {
    const float la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// Where an object's pivot sits in its parent, with its rectangle's place written into its
// transform first (layout does that only for what is shown).
Vector3 PlaceInParent(Transform* t) {
    if (auto* r = t->GetComponent<RectTransform>()) r->Sync();
    return t->LocalPosition();
}

// The images drawn under a label's centre, nearest first: at each level up the tree, the
// earlier siblings whose rectangles hold the point, then the parent's own image.
std::vector<Color> ImagesUnder(Text* text) {
    std::vector<Color> under;
    Transform* child = text->GetTransform();
    Vector2 point = text->GetRectTransform()->GetRect().Center();
    while (Transform* parent = child->Parent()) {
        const Vector3 at = PlaceInParent(child);
        point = {point.x + at.x, point.y + at.y};
        for (int i = parent->ChildCount() - 1; i >= 0; --i) {
            Transform* sibling = parent->GetChild(i);
            if (sibling == child) {
                for (int j = i - 1; j >= 0; --j) {
                    Transform* s = parent->GetChild(j);
                    auto* image = s->GetComponent<Image>();
                    auto* r = s->GetComponent<RectTransform>();
                    if (!s->GetSceneObject()->ActiveSelf() || !image || !r) continue;
                    Rect rect = r->GetRect();
                    const Vector3 p = PlaceInParent(s);
                    rect.x += p.x, rect.y += p.y;
                    if (rect.Contains(point)) under.push_back(image->color);
                }
                break;
            }
        }
        if (auto* image = parent->GetComponent<Image>()) under.push_back(image->color);
        child = parent;
    }
    return under;
}

// The worst contrast of the label over its images, the level below being black or white.
float WorstContrast(Text* text) {
    float worst = 100;
    for (const Color& backdrop : {Color{0, 0, 0, 1}, Color{1, 1, 1, 1}}) {
        Color bg = backdrop;
        const std::vector<Color> under = ImagesUnder(text);
        for (auto it = under.rbegin(); it != under.rend(); ++it) bg = Over(*it, bg);
        worst = std::min(worst, Contrast(Over(text->color, bg), bg));
    }
    return worst;
}

// Where a label's words are drawn, in its parent's space: its lines' extent placed in its box
// by its alignment.
Rect InkInParent(Text* t) {
    const Rect box = t->GetRectTransform()->GetRect();
    const Text::Fit fit = t->EffectiveFit();
    const auto lines = t->EffectiveLines();
    float width = 0;
    for (const Text::Line& line : lines) width = std::max(width, line.width);
    const float height = t->HeightOf(fit.size, lines.size());
    const Vector3 at = PlaceInParent(t->GetTransform());
    return {
        at.x + box.x + (box.width - width) * AnchorFractionX(t->alignment),
        at.y + box.yMax() - height - (box.height - height) * AnchorFractionFromTop(t->alignment),
        width, height};
}

// The first image drawn after the label, among its later siblings, that covers its words.
std::string CoveredBy(Text* t) {
    Transform* self = t->GetTransform();
    Transform* parent = self->Parent();
    if (!parent) return "";
    const Rect ink = InkInParent(t);
    bool after = false;
    for (int i = 0; i < parent->ChildCount(); ++i) {
        Transform* s = parent->GetChild(i);
        if (s == self) {
            after = true;
            continue;
        }
        auto* image = s->GetComponent<Image>();
        auto* r = s->GetComponent<RectTransform>();
        if (!after || !image || !r || image->color.a <= 0.01f) continue;
        Rect rect = r->GetRect();
        const Vector3 p = PlaceInParent(s);
        rect.x += p.x, rect.y += p.y;
        const float overlapX = std::min(ink.xMax(), rect.xMax()) - std::max(ink.x, rect.x);
        const float overlapY = std::min(ink.yMax(), rect.yMax()) - std::max(ink.y, rect.y);
        if (overlapX > 1 && overlapY > 1) return s->GetSceneObject()->GetName();
    }
    return "";
}

bool IsSymbol(const std::string& s) {
    for (std::uint32_t cp : DecodeUtf8(s))
        if ((cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') ||
            (cp >= 0xC0 && cp < 0x2000) || cp >= 0x3000)
            return false;
    return true;
}

// The label's words stay inside its box, whole, and clear of the controls drawn after it.
void ExpectFits(Text* t) {
    const Rect box = t->GetRectTransform()->GetRect();
    const Text::Fit fit = t->EffectiveFit();
    const auto lines = t->EffectiveLines();
    EXPECT_LE(t->HeightOf(fit.size, lines.size()), box.height + 0.5f);
    for (const Text::Line& line : lines) {
        EXPECT_LE(line.width, box.width + 0.5f);
        EXPECT_FALSE(line.brokenWord);
    }
    EXPECT_EQ(CoveredBy(t), "") << "words drawn under another control";
}

}  // namespace

TEST(ScreenText, EveryLabelFitsItsBoxInEveryLanguageAspectAndTextSize) {
    for (const auto& [width, height] : {std::pair{1080, 1920}, std::pair{1080, 2400}}) {
        Screens s(width, height);
        TextTable& table = s.rt.Get<TextTable>();
        ASSERT_GE(table.Languages().size(), 5u);
        for (const std::string& language : table.Languages()) {
            ASSERT_TRUE(table.SetLanguage(language));
            for (int percent : game::PlayerSettings::kTextSizes) {
                game::PlayerSettings::Current()->SetTextSize(percent);
                s.Seconds(2 * kDt);  // formatted labels and the settings' choices refresh
                std::set<std::string> keys;
                int checked = 0;
                for (Text* t : s.Labels()) {
                    SCOPED_TRACE(PathOf(t) + " '" + t->GetText() + "' " + language + " " +
                                 std::to_string(percent) + "% at " + std::to_string(height));
                    ExpectFits(t);
                    if (!t->key.empty()) keys.insert(t->key);
                    ++checked;
                }
                EXPECT_GT(checked, 50);
                // The screens that matter most are all among them.
                for (const char* key : {"win.title", "fail.continue", "howto.carry", "shop.title",
                                        "shop.rarity.common", "settings.colour_blind", "ad.network",
                                        "ad.banner", "pause.note"})
                    EXPECT_TRUE(keys.count(key)) << key << " in " << language;
            }
        }
    }
}

TEST(ScreenText, EveryLabelStandsOutFromWhatLiesUnderIt) {
    Screens s(1080, 1920);
    int checked = 0;
    for (Text* t : s.Labels()) {
        const float needed = IsSymbol(t->GetText()) ? 3.f : 4.5f;
        EXPECT_GE(WorstContrast(t), needed) << PathOf(t) << " '" << t->GetText() << "'";
        ++checked;
    }
    EXPECT_GT(checked, 50);
}

// The buy button names the entry it buys: every entry of the catalogue, tapped while locked, is
// named from the tables in every language, and the name fits the button at every text size.
TEST(ScreenText, EveryShopEntryIsNamedFromTheTablesAndFitsTheBuyButton) {
    Screens s(1080, 1920);
    TextTable& table = s.rt.Get<TextTable>();
    game::ShopPanel* shop = game::ShopPanel::Instance();
    ASSERT_TRUE(shop && shop->buyButtonNameText);
    shop->Activate();
    std::set<std::string> names;
    for (const std::string& language : table.Languages()) {
        ASSERT_TRUE(table.SetLanguage(language));
        for (int percent : game::PlayerSettings::kTextSizes) {
            game::PlayerSettings::Current()->SetTextSize(percent);
            for (auto& page : shop->merch)
                for (auto& tile : page.items) {
                    const game::ShopItemScriptable* entry = tile->item.get();
                    ASSERT_TRUE(entry);
                    SCOPED_TRACE(entry->GetName() + " " + language + " " + std::to_string(percent));
                    EXPECT_TRUE(table.Has(entry->nameKey)) << "'" << entry->nameKey << "'";
                    const std::string name = table.Get(entry->nameKey);
                    names.insert(name);
                    if (tile->isOpened) continue;  // an owned entry has no buy button
                    shop->ShopItemActivated(tile.Get());
                    s.rt.Get<UISystem>().ForceUpdateCanvases();
                    Text* label = shop->buyButtonNameText.Get();
                    EXPECT_EQ(label->GetText(), table.Format("shop.buy_named", {name}));
                    ExpectFits(label);
                }
        }
    }
    // Names differ between languages ("Knight", "Ritter", "ナイト"...), so they come from the
    // tables rather than from the assets' names.
    EXPECT_GT(names.size(), 2 * shop->merch[0].items.size());
    shop->Disactivate();
}
