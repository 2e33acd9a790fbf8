#pragma once

#include "game/core/EventManager.h"

namespace game {

// The shop's milestones on the bus ("OnShopOpen", "StartRoulette", "OnStartGetAward", ...);
// a scene without a bus simply has nobody listening.
inline void RaiseShopEvent(const char* name) {
    if (EventManager* bus = EventManager::Instance()) bus->InvokeEvent(name);
}

}  // namespace game
