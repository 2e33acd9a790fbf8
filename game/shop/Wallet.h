#pragma once

// The player's coins, kept by the shop: the one place that adds, spends and stores them.
//
// The balance on show is the shop's `Coins`; the stored balance is that plus what is on its way
// in either direction. A spend that waits for something (the roulette's spin) is reserved: it
// leaves the shown balance at once but stays stored until it is committed, so a game killed in
// between loses nothing. An award whose coins still fly is credited: stored at once, shown when
// they land. The shown balance never goes below zero, nor the stored one above the shop's
// largest; every change that moves the stored balance is written once, through the shop's save
// (balance, ownership and selections in one transaction).

namespace game {

class ShopPanel;

class Wallet {
public:
    explicit Wallet(ShopPanel& shop) : shop_(shop) {}

    // Adds an award: stored at once; shown at once, or when Show is called for it. Returns the
    // amount credited (less than asked when the balance would pass the largest).
    int Credit(int amount, bool showNow = true);
    // The credited coins have landed: they join the shown balance.
    void Show(int amount);
    // Takes a spend off the shown balance if it covers it; false (and nothing changes) if not.
    bool Reserve(int amount);
    // The reserved spend happened: the stored balance drops, saved with what it bought.
    void Commit(int amount);
    // The reserved spend did not happen: the coins are shown again.
    void Refund(int amount);

    // What the settings keep: the shown balance and everything reserved or not yet shown.
    long long Stored() const;
    int Reserved() const { return reserved_; }
    int Unshown() const { return unshown_; }

private:
    ShopPanel& shop_;
    int reserved_ = 0;
    int unshown_ = 0;
};

}  // namespace game
