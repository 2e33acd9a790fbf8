#pragma once

// Asks for the banner once the ad layer is ready, at start and again after every scene load,
// unless the player has switched adverts off. Its object survives scene loads.

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace game {

class AutoBanner : public engine::Behaviour {
public:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::Routine Check();
    int sceneLoadedToken_ = 0;
};

}  // namespace game
