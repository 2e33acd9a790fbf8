#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "game/shop/Wallet.h"
#include "tests/game/shop/ShopFixture.h"
#include "tests/support/LockHolder.h"

using namespace game;

namespace {
class WalletTest : public ShopFixture {
protected:
    Wallet& Coins() { return Shop().GetWallet(); }
    int Stored() { return engine::Prefs(data_).GetInt("Coins", -1); }
};
}  // namespace

// A spend leaves the shown balance at once and the stored one only when it happened: a game
// killed while the roulette spins still has the coins; one that refunds shows them again.
TEST_F(WalletTest, AReservedSpendIsStoredOnlyOnceCommitted) {
    Launch({{"Coins", "500"}});
    EXPECT_FALSE(Coins().Reserve(501));  // not covered: nothing changes
    EXPECT_FALSE(Coins().Reserve(-5));
    EXPECT_EQ(Shop().Coins(), 500);
    ASSERT_TRUE(Coins().Reserve(300));
    EXPECT_EQ(Shop().Coins(), 200);
    EXPECT_EQ(Coins().Stored(), 500);
    Shop().Save();  // a save in between (focus lost) keeps what was not spent yet
    EXPECT_EQ(Stored(), 500);
    EXPECT_FALSE(Coins().Reserve(201));  // the reserved coins cannot be spent twice
    Coins().Commit(300);
    EXPECT_EQ(Stored(), 200);
    ASSERT_TRUE(Coins().Reserve(150));
    Coins().Refund(150);
    EXPECT_EQ(Shop().Coins(), 200);
    Coins().Commit(999);  // nothing is reserved any more: the balance stays
    Coins().Refund(999);
    EXPECT_EQ(Shop().Coins(), 200);
    EXPECT_EQ(Stored(), 200);
}

// An award is stored from its start and shown when its coins land; the balance never passes the
// shop's largest, and what could not be credited is never shown.
TEST_F(WalletTest, AnAwardIsStoredAtOnceShownOnLandingAndCappedAtTheLargest) {
    Launch({{"Coins", "100"}});
    const int credited = Coins().Credit(250, /*showNow=*/false);
    EXPECT_EQ(credited, 250);
    EXPECT_EQ(Shop().Coins(), 100);
    EXPECT_EQ(Stored(), 350);
    Coins().Show(credited);
    Coins().Show(credited);  // a second landing of the same award adds nothing
    EXPECT_EQ(Shop().Coins(), 350);
    EXPECT_EQ(Stored(), 350);

    Launch({{"Coins", std::to_string(ShopPanel::kMaxCoins - 10)}});
    EXPECT_EQ(Coins().Credit(50, false), 10);
    Coins().Show(50);
    EXPECT_EQ(Shop().Coins(), ShopPanel::kMaxCoins);
    EXPECT_EQ(Coins().Credit(1), 0);
    EXPECT_EQ(Stored(), ShopPanel::kMaxCoins);
}

// The settings file is locked against readers while the game starts: the shop starts from 0,
// an award is added, and once the lock goes the file's balance, ownership and selection are read
// and the award lands on top of them, on screen and in the file; the hat the player owns is
// still owned and worn.
TEST_F(WalletTest, ABalanceUnreadAtTheStartIsKeptAndAddedTo) {
    Launch({{"Coins", "500"}, {"Merch1IsItemOpenedCap", "1"}, {"Merch1", "Cap"}});
    runtime_.reset();
    LockHolder other(data_ + "/prefs.sqlite",
                     "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM prefs;");
    ASSERT_TRUE(other.Held());
    engine::LogCapture log;
    Launch();
    EXPECT_EQ(Shop().Coins(), 0);
    Coins().Credit(50);
    Shop().Save();  // a focus loss: the balance the shop shows must not replace the stored one
    Step(engine::Prefs::kRetryFrames);
    other.Release();
    Step(engine::Prefs::kRetryFrames);
    EXPECT_EQ(Shop().Coins(), 550);
    EXPECT_EQ(Owned(1), (std::vector<std::string>{"NoHat", "Cap"}));
    EXPECT_EQ(Shop().merch[1].current, "Cap");
    runtime_.reset();
    EXPECT_EQ(Stored(), 550);
    EXPECT_EQ(engine::Prefs(data_).GetString("Merch1"), "Cap");
}
