#include "game/shop/FlyingCoinsManager.h"

#include "engine/core/SceneObject.h"
#include "game/core/PlayerSettings.h"

namespace game {

TIPTOE_COMPONENT(FlyingCoinsManager);

void FlyingCoinsManager::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("coinsPool", coinsPool);
    v("coinFlyTime", coinFlyTime);
}

void FlyingCoinsManager::CreateFlyingCoins(int count, engine::Transform* from,
                                           engine::Transform* to, CoinHandler onComeFirst,
                                           CoinHandler onCome) {
    if (PlayerSettings::ReducedMotion()) {
        // No burst across the screen: the first coin's work (crediting an award) happens now.
        if (count > 0 && onComeFirst) onComeFirst(nullptr);
        return;
    }
    for (int i = 0; i < count; ++i) {
        FlyingCoin* coin = coinsPool.GetPooledObject();
        if (!coin) {
            // No coin to show: the first one's work (crediting an award) happens at once.
            if (i == 0 && onComeFirst) onComeFirst(nullptr);
            continue;
        }
        coin->GetSceneObject()->SetActive(true);
        engine::Ref<FlyingCoin> ref(coin);
        CoinHandler handler = i == 0 ? onComeFirst : onCome;
        coin->StartFly(coinFlyTime, from, to, [ref, handler] {
            if (ref && handler) handler(ref.Get());
        });
    }
}

}  // namespace game
