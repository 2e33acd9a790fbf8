#pragma once

#include <functional>

#include "engine/core/Reflection.h"
#include "game/core/Pool.h"
#include "game/core/Singleton.h"
#include "game/shop/FlyingCoin.h"

namespace engine {
class Transform;
}

namespace game {

class FlyingCoinPool : public Pool<FlyingCoin> {};

// Sends bursts of coins across the interface from a source to a target. With reduced motion
// no coin flies: the first coin's handler runs at once (with no coin).
class FlyingCoinsManager : public Singleton<FlyingCoinsManager> {
public:
    using CoinHandler = std::function<void(FlyingCoin*)>;

    FlyingCoinPool coinsPool;
    float coinFlyTime = 0.75f;

    // Coin 0 calls onComeFirst when it lands, every other coin onCome.
    void CreateFlyingCoins(int count, engine::Transform* from, engine::Transform* to,
                           CoinHandler onComeFirst, CoinHandler onCome);

    void Reflect(engine::FieldVisitor& v) override;
    void Awake() override { coinsPool.CreatePool(); }
};

}  // namespace game
