/*
 * Keeps the shop badge in step with the coin balance: Awake subscribes to the shop's balance
 * changes, and each change is compared with the price of a roll.
 */
#include "game/shop/ShopButtonNotificator.h"

#include "engine/anim/Animator.h"
#include "game/shop/ShopPanel.h"
#include "game/shop/UnlockRoulette.h"

namespace game {

TIPTOE_COMPONENT(ShopButtonNotificator);

void ShopButtonNotificator::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("shopPanel", shopPanel);
    v("unclockRoulette", unclockRoulette);
    v("animator", animator);
    v("onActive", onActive);
    v("onDisactive", onDisactive);
}

void ShopButtonNotificator::Awake() {
    if (!shopPanel) shopPanel = ShopPanel::Instance();
    if (!shopPanel) return;
    shopPanel->onCoinsCountChanged.Add(this, &ShopButtonNotificator::UpdateNotification);
    // Sets the badge for the present balance without waiting for the first change.
    UpdateNotification(shopPanel->Coins());
}

void ShopButtonNotificator::UpdateNotification(int count) {
    // A balance equal to the price is enough: at a cost of 500, 500 lights the badge and 499 does
    // not. Without a roulette it stays off.
    const bool active = unclockRoulette && count >= unclockRoulette->unlockCost;
    if (animator) animator->SetBool("Activated", active);
    if (active)
        onActive.Invoke();
    else
        onDisactive.Invoke();
}

}  // namespace game
