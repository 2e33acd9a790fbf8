/*
 * Checks the roulette that sells a closed entry of the first page for 200 coins. The tests launch
 * a shop with a chosen balance and set of owned entries, start a roll, and look at the live
 * balance, the settings and the entry won. During a roll the live balance and the file differ,
 * because the price leaves the live balance at once but the file only when an entry is granted.
 */
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "game/shop/UnlockRoulette.h"
#include "tests/game/shop/ShopFixture.h"

using namespace engine;
using namespace game;

namespace {
class UnlockRouletteTest : public ShopFixture {
protected:
    UnlockRoulette& Roulette() { return *runtime_->GetScene().FindObjectOfType<UnlockRoulette>(); }
};
}  // namespace

// Duration 0 grants the first candidate in display order without a roll; a roll started with
// exactly the price leaves nothing, and entries of other pages never take part.
TEST_F(UnlockRouletteTest, AnInstantRollGrantsTheFirstClosedEntryOfPageZero) {
    Launch({{"Coins", "200"}});
    Shop().Activate();  // the button is refreshed whenever the shop opens
    ASSERT_TRUE(Roulette().unlockButton->IsInteractable());
    Roulette().StartRoulette();
    EXPECT_EQ(Shop().Coins(), 0);
    // Page zero reads Classic, Blue, Red, Ninja, Gold; Classic is owned from the start, so Blue is
    // the first closed one.
    EXPECT_TRUE(Tile(0, "Blue")->isOpened);
    EXPECT_EQ(Shop().merch[0].current, "Blue");
    EXPECT_EQ(Owned(1), (std::vector<std::string>{"NoHat"}));
    EXPECT_FALSE(Roulette().unlockButton->IsInteractable());
    // The fallback of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(Prefs().GetInt("Coins", -1), 0);
    EXPECT_EQ(Prefs().GetInt("Merch0IsItemOpenedBlue"), 1);
}

TEST_F(UnlockRouletteTest, ALongRollLightsOnlyClosedEntriesAndKeepsThePriceOwedUntilItEnds) {
    Launch({{"Coins", "500"}, {"Merch0IsItemOpenedRed", "1"}});
    Roulette().duration = 1;
    Roulette().selectElementTime = 0.1f;
    Roulette().StartRoulette();
    EXPECT_TRUE(Roulette().IsRolling());
    EXPECT_EQ(Shop().Coins(), 300);
    Shop().Save();  // a save mid-roll (focus loss) keeps the price owed
    // 300 in hand plus the 200 of the unfinished roll.
    EXPECT_EQ(engine::Prefs(data_).GetInt("Coins"), 500);
    Step(30);
    EXPECT_TRUE(Roulette().IsRolling());
    // 30 frames were half a second of the roll; 70 make about 1.17 s, past its duration of 1.
    Step(40);
    EXPECT_FALSE(Roulette().IsRolling());
    EXPECT_EQ(Owned(0).size(), 3u);  // Classic, Red and the one won
    EXPECT_TRUE(Tile(0, "Red")->isOpened);
    EXPECT_EQ(engine::Prefs(data_).GetInt("Coins"), 300);
    EXPECT_TRUE(Tile(0, Shop().merch[0].current)->isOpened);
    EXPECT_NE(Shop().merch[0].current, "Red");
}

TEST_F(UnlockRouletteTest, LosingFocusMidRollGrantsTheLitEntryAtOnce) {
    Launch({{"Coins", "500"}});
    Roulette().duration = 5;
    Roulette().StartRoulette();
    Step(3);
    runtime_->SetFocus(false);
    EXPECT_FALSE(Roulette().IsRolling());
    engine::Prefs disk(data_);
    EXPECT_EQ(disk.GetInt("Coins"), 300);
    EXPECT_EQ(disk.GetInt("Merch0IsItemOpened" + Shop().merch[0].current), 1);
    EXPECT_NE(Shop().merch[0].current, "Classic");
}

TEST_F(UnlockRouletteTest, WithEveryEntryOwnedTheButtonStaysOffWhateverTheBalance) {
    Launch({{"Coins", "5000"},
            {"Merch0IsItemOpenedRed", "1"},
            {"Merch0IsItemOpenedBlue", "1"},
            {"Merch0IsItemOpenedNinja", "1"},
            {"Merch0IsItemOpenedGold", "1"}});
    Shop().Activate();
    EXPECT_FALSE(Roulette().unlockButton->IsInteractable());
    Shop().SetCoins(9000);
    EXPECT_FALSE(Roulette().unlockButton->IsInteractable());
    // With nothing left to win, a roll takes no coins, even when started without the button.
    Roulette().StartRoulette();
    EXPECT_EQ(Shop().Coins(), 9000);
}
