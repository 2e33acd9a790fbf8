#pragma once

// A holdable made by hand in a test, initialised as the level load would.

#include "game/player/HoldableObject.h"

namespace interactabletest {

inline void Init(game::HoldableObject* h) {
    game::HoldableObject* clone = nullptr;
    h->Init(clone);
}

}  // namespace interactabletest
