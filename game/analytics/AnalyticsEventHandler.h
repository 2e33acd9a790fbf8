#pragma once

// Turns game events into analytics events: the publisher's service hears that the game has
// started, and every won level becomes "LevelComplete" with the coin balance as its value and
// the level number as "LevelIndex". It also tells the outbox the level and balance of every
// event it stores.

#include "engine/core/Component.h"

namespace game {

class AnalyticsEventHandler : public engine::Behaviour {
public:
    // The coin balance as the game holds it now.
    static float CurrentBalance();

    // Inside the "OnWin" dispatch. The level controller registered at its Awake, before this
    // handler's Start, and has already stored the next level's number: that number is sent.
    void OnWin();

    // Gives the outbox its level and balance.
    void Awake() override;
    // Game started, then the "OnWin" listener.
    void Start() override;
    void OnDestroy() override;
};

}  // namespace game
