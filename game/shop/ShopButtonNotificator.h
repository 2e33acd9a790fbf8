#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reaction.h"
#include "engine/core/Reflection.h"

namespace engine {
class Animator;
}

namespace game {

class ShopPanel;
class UnlockRoulette;

// The badge on the button that opens the shop: lit while the balance pays for a roll.
class ShopButtonNotificator : public engine::Behaviour {
public:
    engine::Ref<ShopPanel> shopPanel;
    engine::Ref<UnlockRoulette> unclockRoulette;
    engine::Ref<engine::Animator> animator;  // optional
    engine::Reaction onActive, onDisactive;

    void UpdateNotification(int count);

    void Reflect(engine::FieldVisitor& v) override;
    void Awake() override;
};

}  // namespace game
