#pragma once

#include "engine/core/Component.h"

namespace game {

// Objects on layer 2 never collide with each other.
class SetPhysicsLayersMatrix : public engine::Behaviour {
public:
    static constexpr int kNoSelfCollisionLayer = 2;
    void Awake() override;
};

}  // namespace game
