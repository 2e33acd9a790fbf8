/*
 * Pays coin awards, either after a rewarded advert or at a caller's direct request. An advert
 * request passes through advert_, and an answer of "watched" leads on to GetCoins, which credits
 * the wallet before the coins leave. The first coin to land makes that amount visible, runs the
 * caller's callback and raises the finish event; the others are only switched off.
 */
#include "game/shop/CoinsForAdsManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "game/core/Events.h"
#include "game/core/FormattedText.h"
#include "game/shop/FlyingCoinsManager.h"
#include "game/shop/ShopPanel.h"

namespace game {

TIPTOE_COMPONENT(CoinsForAdsManager);
// GetCoinsForAds is overloaded, so the signature has to be spelled out to pick the version that
// takes only the source.
TIPTOE_METHOD_OF(CoinsForAdsManager, GetCoinsForAds,
                 void (CoinsForAdsManager::*)(engine::Transform*));

void CoinsForAdsManager::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("count", count);
    v("coinsCount", coinsCount);
    v("countTextList", countTextList);
    v("flyingTo", flyingTo);
    v("adTimeout", adTimeout);
}

void CoinsForAdsManager::Awake() {
    for (auto& label : countTextList)
        if (label) label->SetValue(std::to_string(count));
}

void CoinsForAdsManager::GetCoinsForAds(engine::Transform* from) {
    GetCoinsForAds(count, coinsCount, from, flyingTo.Get(), {});
}

void CoinsForAdsManager::GetCoinsForAds(int award, int coins, engine::Transform* flyingFrom,
                                        engine::Transform* target,
                                        std::function<void()> onGetAward) {
    if (advert_.IsWaiting()) return;  // a second tap while the video loads
    engine::Log::Info("Try to get award for ads");
    // The answer can come many seconds later, when these objects may be gone, so the callback
    // holds Refs and not raw pointers.
    engine::Ref<engine::Transform> from(flyingFrom), to(target);
    advert_.Ask(adTimeout, [this, award, coins, from, to, onGetAward](bool watched) {
        if (watched) GetCoins(award, coins, from.Get(), to.Get(), onGetAward);
    });
}

void CoinsForAdsManager::GetCoins(int award, int coins, engine::Transform* flyingFrom,
                                  engine::Transform* target, std::function<void()> onGetAward) {
    Raise(events::OnStartGetAward);
    ShopPanel* shop = ShopPanel::Instance();
    // Credited now but not shown yet: the landing passes the same amount to Show, so the visible
    // balance grows with the coin. Without a shop the amount is 0.
    const int credited = shop ? shop->GetWallet().Credit(award, /*showNow=*/false) : 0;
    engine::Ref<ShopPanel> shopRef(shop);
    // The coin is null when none could fly, so the award steps come first and do not depend on it.
    auto first = [shopRef, credited, onGetAward](FlyingCoin* coin) {
        if (ShopPanel* s = shopRef.Get()) s->GetWallet().Show(credited);
        if (onGetAward) onGetAward();
        Raise(events::OnFinishGetAward);
        if (coin) coin->GetSceneObject()->SetActive(false);
    };
    auto other = [](FlyingCoin* coin) {
        if (coin) coin->GetSceneObject()->SetActive(false);
    };
    FlyingCoinsManager* flying = FlyingCoinsManager::Instance();
    // CreateFlyingCoins calls no handler for a count below 1, so the balance would never be shown
    // and the finish event never raised.
    if (!flying || coins < 1) {
        first(nullptr);  // nothing to fly: the award is credited at once
        return;
    }
    flying->CreateFlyingCoins(coins, flyingFrom, target, first, other);
}

}  // namespace game
