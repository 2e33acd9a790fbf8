#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/shop/ItemsPanel.h"
#include "tests/game/shop/ShopFixture.h"

using namespace engine;
using namespace game;

using ShopPanelTest = ShopFixture;

namespace {
std::shared_ptr<ShopItemScriptable> Entry(const char* name, bool isDefault, int rarity, int cost) {
    auto e = std::make_shared<ShopItemScriptable>();
    e->SetName(name);
    e->isDefault = isDefault;
    e->rarity = static_cast<ShopItemScriptable::Rarity>(rarity);
    e->cost = cost;
    return e;
}
}  // namespace

// Defaults first, then rarity, then cost, then name; every pair has exactly one order, also
// the pairs the rarity and cost clauses disagree on (rarer but cheaper).
TEST(ShopItemOrderTest, IsAStrictOrderOverDefaultRarityCostAndName) {
    std::vector<std::shared_ptr<ShopItemScriptable>> all = {
        Entry("Gold", false, 2, 50),  Entry("Red", false, 0, 100),   Entry("Blue", false, 0, 100),
        Entry("Classic", true, 0, 0), Entry("Ninja", false, 1, 300), Entry("Spare", true, 2, 0)};
    for (auto& x : all) {
        EXPECT_FALSE(ShopItemOrder(*x, *x)) << x->GetName();
        for (auto& y : all) {
            if (x == y) continue;
            EXPECT_NE(ShopItemOrder(*x, *y), ShopItemOrder(*y, *x))
                << x->GetName() << " " << y->GetName();
        }
    }
    std::sort(all.begin(), all.end(), [](auto& a, auto& b) { return ShopItemOrder(*a, *b); });
    std::vector<std::string> names;
    for (auto& e : all) names.push_back(e->GetName());
    EXPECT_EQ(names,
              (std::vector<std::string>{"Classic", "Spare", "Blue", "Red", "Ninja", "Gold"}));
}

TEST_F(ShopPanelTest, AFirstStartOwnsAndSelectsTheDefaultsOnly) {
    Launch();
    EXPECT_EQ(Shop().Coins(), 0);
    EXPECT_EQ(Names(0), (std::vector<std::string>{"Classic", "Blue", "Red", "Ninja", "Gold"}));
    EXPECT_EQ(Names(1), (std::vector<std::string>{"NoHat", "Cap", "Crown"}));
    EXPECT_EQ(Owned(0), (std::vector<std::string>{"Classic"}));
    EXPECT_EQ(Owned(1), (std::vector<std::string>{"NoHat"}));
    EXPECT_EQ(Shop().merch[0].current, "Classic");
    EXPECT_EQ(Shop().merch[1].current, "NoHat");
    // The tile shows its entry: rarity name and price.
    EXPECT_EQ(Tile(0, "Ninja")->rarityText->GetText(), "Rare");
    EXPECT_EQ(Tile(0, "Ninja")->costText->GetText(), "300");
    EXPECT_TRUE(Tile(0, "Ninja")->adsButton->GetSceneObject()->ActiveSelf());
    EXPECT_FALSE(Tile(0, "Red")->adsButton->GetSceneObject()->ActiveSelf());
}

TEST_F(ShopPanelTest, ADefaultEntryIsOwnedWhateverItsStoredFlagSays) {
    Launch({{"Merch0IsItemOpenedClassic", "0"}});
    EXPECT_TRUE(Tile(0, "Classic")->isOpened);
    EXPECT_EQ(Prefs().GetInt("Merch0IsItemOpenedClassic"), 1);  // the start saved it
}

// A tampered value falls back to its default with one error naming its key; everything else
// the player has stays.
TEST_F(ShopPanelTest, TamperedStoredValuesFallBackOneByOne) {
    struct Case {
        const char* key;
        const char* value;
        int coins;
        std::string outfit;
        size_t errors = 1;
    };
    const std::string huge(1 << 20, 'x');  // a mebibyte selection is named, not printed
    const Case cases[] = {
        {"Merch0", huge.c_str(), 40, "Classic"},
        {"Coins", "-5", 0, "Red"},
        {"Coins", "2000000000", 0, "Red"},
        {"Merch0", "Vanished", 40, "Classic"},
        {"Merch0", "Gold", 40, "Classic"},  // selected but never bought
        // The flag, and then the selection that names the entry no longer owned.
        {"Merch0IsItemOpenedRed", "7", 40, "Classic", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + engine::LogValue(c.value));
        std::filesystem::remove_all(data_);
        Stored stored = {{"Coins", "40"},
                         {"Merch0IsItemOpenedRed", "1"},
                         {"Merch0", "Red"},
                         {"Merch1IsItemOpenedCap", "1"},
                         {"Merch1", "Cap"}};
        for (auto& s : stored)
            if (s.first == c.key) s.second = c.value;
        LogCapture log;
        Launch(stored);
        EXPECT_EQ(Shop().Coins(), c.coins);
        EXPECT_EQ(Shop().merch[0].current, c.outfit);
        EXPECT_EQ(Shop().merch[1].current, "Cap");
        EXPECT_TRUE(Tile(1, "Cap")->isOpened);
        ASSERT_EQ(log.Errors().size(), c.errors);
        EXPECT_EQ(log.Errors()[0].rfind(c.key, 0), 0u) << log.Errors()[0];
        EXPECT_LT(log.Errors()[0].size(), 300u);
    }
}

TEST_F(ShopPanelTest, TappingAnEntryNotOwnedKeepsTheSelectionAndOffersItForItsPrice) {
    Launch({{"Coins", "99"}});
    Tile(0, "Red")->Activate();
    EXPECT_EQ(Shop().merch[0].current, "Classic");
    EXPECT_EQ(Prefs().GetString("Merch0"), "Classic");
    Button& buy = *Shop().buyButton;
    EXPECT_TRUE(buy.GetSceneObject()->ActiveSelf());
    EXPECT_EQ(Shop().buyButtonCostText->GetText(), "100");
    EXPECT_FALSE(buy.IsInteractable());
    buy.onClickListeners.Invoke();  // a click that slips through spends nothing
    EXPECT_EQ(Shop().Coins(), 99);
    EXPECT_FALSE(Tile(0, "Red")->isOpened);

    Tile(0, "Classic")->Activate();  // an owned entry hides the offer
    EXPECT_FALSE(buy.GetSceneObject()->ActiveSelf());
}

// A tap on a locked entry tries it on: the character's skins show it, the buy button names it
// and its price, and the selection stays; closing the shop puts the selection back on.
TEST_F(ShopPanelTest, TappingALockedEntryTriesItOnAndTheOfferNamesIt) {
    Launch({{"Coins", "99"}});
    engine::Text* name = engine::SceneObject::Create("name")->AddComponent<engine::Text>();
    Shop().buyButtonNameText = name;
    std::vector<std::string> worn;
    Shop().merch[0].onActivate.Add([&](game::ShopItemScriptable* entry, bool owned) {
        worn.push_back(entry->GetName() + (owned ? "" : " tried"));
    });
    Tile(0, "Red")->Activate();
    ASSERT_FALSE(worn.empty());
    EXPECT_EQ(worn.back(), "Red tried");
    EXPECT_EQ(Shop().merch[0].current, "Classic");
    EXPECT_EQ(name->GetText(), "Buy Red");
    EXPECT_EQ(Shop().buyButtonCostText->GetText(), "100");
    Shop().Disactivate();
    EXPECT_EQ(worn.back(), "Classic");
}

TEST(ShopItemScriptable, DisplayNameDropsTheKindWord) {
    const std::pair<const char*, const char*> cases[] = {
        {"OutfitRed", "Red"}, {"HatCrown", "Crown"}, {"Red", "Red"}, {"ExtraNone", "None"}};
    for (const auto& [asset, shown] : cases) {
        game::ShopItemScriptable entry;
        entry.SetName(asset);
        EXPECT_EQ(entry.DisplayName(), shown) << asset;
    }
}

// The purchase is in the settings file the moment it happens: a game killed right after it
// (no quit, no focus loss) finds it on the next start.
TEST_F(ShopPanelTest, APurchaseIsStoredAtOnceBalanceOwnershipAndSelectionTogether) {
    Launch({{"Coins", "250"}});
    Tile(0, "Red")->Activate();
    ASSERT_TRUE(Shop().buyButton->IsInteractable());
    Shop().buyButton->Press();
    EXPECT_EQ(Shop().Coins(), 150);
    EXPECT_TRUE(Tile(0, "Red")->isOpened);
    EXPECT_EQ(Shop().merch[0].current, "Red");
    EXPECT_FALSE(Shop().buyButton->GetSceneObject()->ActiveSelf());
    EXPECT_EQ(Shop().coinsText->GetText(), "150");

    engine::Prefs fromDisk(data_);  // what a new process would read
    EXPECT_EQ(fromDisk.GetInt("Coins"), 150);
    EXPECT_EQ(fromDisk.GetInt("Merch0IsItemOpenedRed"), 1);
    EXPECT_EQ(fromDisk.GetString("Merch0"), "Red");

    Launch();
    EXPECT_EQ(Shop().Coins(), 150);
    EXPECT_EQ(Shop().merch[0].current, "Red");
    EXPECT_EQ(Owned(0), (std::vector<std::string>{"Classic", "Red"}));
}

TEST_F(ShopPanelTest, WithoutACharacterOpeningLeavesTheCameraAndClosingRestoresRotationsOnly) {
    Launch();
    Transform* cam = Shop().shopCamera->GetTransform();
    Transform* sun = Shop().sunLight->GetTransform();
    const Quaternion camRotation = cam->Rotation(), sunRotation = sun->Rotation();
    const Vector3 camPosition = cam->Position();
    Shop().Activate();
    EXPECT_TRUE(Shop().IsActive());
    // No character: the camera stays where it is.
    EXPECT_NEAR(glm::length(cam->Position() - camPosition), 0, 1e-5f);
    cam->SetPosition({9, 9, 9});
    cam->SetRotation(math::Euler(0, 90, 0));
    sun->SetRotation(math::Euler(10, 10, 0));
    Shop().Disactivate();
    EXPECT_FALSE(Shop().IsActive());
    EXPECT_NEAR(math::Angle(cam->Rotation(), camRotation), 0, 1e-3f);
    EXPECT_NEAR(math::Angle(sun->Rotation(), sunRotation), 0, 1e-3f);
    EXPECT_NEAR(glm::length(cam->Position() - Vector3{9, 9, 9}), 0, 1e-5f);
}
