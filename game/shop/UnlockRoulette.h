#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "game/core/AnimationCurve.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace game {

class ShopItem;
class ShopPanel;

// Sells a random entry of the shop's first page for a fixed price: the entries the player does
// not own light up one after another in a random order, slowing down along `curve`, and the one
// lit when the time runs out becomes owned and selected. The roll runs on real (unscaled) time:
// the game stands still while the shop is open.
//
// The price leaves the balance when the roll starts but stays owed to the player until the
// entry is granted, so a game killed mid-roll keeps the coins; losing focus or quitting ends the
// roll at once with the entry lit at that moment.
class UnlockRoulette : public engine::Behaviour {
public:
    engine::Ref<engine::Button> unlockButton;
    int unlockCost = 0;
    engine::Ref<engine::Text> unlockButtonCostText;
    float duration = 3;
    AnimationCurve curve;
    float selectElementTime = 1;
    float pulseAnimationSpeed = 1;

    void StartRoulette();
    void UpdateButton();
    void OnCoinsCountChanged(int count);
    // The candidates: the tiles of page 0 the player does not own, in display order.
    std::vector<ShopItem*> GetClosedShopItems() const;
    bool IsRolling() const { return rolling_; }

    void Reflect(engine::FieldVisitor& v) override;
    void Awake() override;
    void OnApplicationFocus(bool hasFocus) override;
    void OnApplicationQuit() override { FinishNow(); }

private:
    engine::Routine Roll();
    void Finish();
    void Light(engine::Ref<ShopItem> tile);
    void FinishNow();
    void Connect();
    // The candidates' indices in a uniformly random order.
    std::vector<int> Permutation(int count) const;

    bool connected_ = false;
    bool rolling_ = false;
    engine::RoutineHandle roll_;
    engine::Ref<ShopItem> lit_;
};

}  // namespace game
