/*
 * Splits the player's coins into the shown balance, reserved_ for prices not yet settled and
 * unshown_ for credits not yet shown. Reserve is followed by Commit or Refund, and a hidden Credit
 * by Show; of these, only Commit lowers the Stored total.
 */
#include "game/shop/Wallet.h"

#include <algorithm>

#include "game/shop/ShopPanel.h"

namespace game {

long long Wallet::Stored() const {
    return static_cast<long long>(shop_.Coins()) + reserved_ + unshown_;
}

int Wallet::Credit(int amount, bool showNow) {
    // Room is measured against the whole total, in long long to avoid overflow: with 999999990
    // stored, a credit of 50 gives 9. A negative amount gives 0.
    const long long room = std::max<long long>(0, ShopPanel::kMaxCoins - Stored());
    const int credited = static_cast<int>(std::clamp<long long>(amount, 0, room));
    if (showNow)
        shop_.SetCoins(shop_.Coins() + credited);
    else
        unshown_ += credited;
    shop_.Save();
    return credited;
}

void Wallet::Show(int amount) {
    const int landed = std::clamp(amount, 0, unshown_);
    unshown_ -= landed;
    shop_.SetCoins(shop_.Coins() + landed);
    shop_.Save();  // the same stored balance, now with whatever else the shown one went through
}

bool Wallet::Reserve(int amount) {
    if (amount < 0 || shop_.Coins() < amount) return false;
    // Raised before SetCoins tells its listeners, so a save made from one of them still stores the
    // full total: 100 coins less 30 is 70 shown plus 30 reserved.
    reserved_ += amount;
    shop_.SetCoins(shop_.Coins() - amount);
    return true;
}

void Wallet::Commit(int amount) {
    reserved_ -= std::clamp(amount, 0, reserved_);
    shop_.Save();
}

void Wallet::Refund(int amount) {
    const int back = std::clamp(amount, 0, reserved_);
    reserved_ -= back;
    shop_.SetCoins(shop_.Coins() + back);
}

}  // namespace game
