#pragma once

// Lets gravity act on an object moved through a character controller: every frame the
// controller is moved by gravity times the frame's duration. Nothing accumulates, so the fall
// speed is constant (a person steps off a ledge rather than dropping like a stone).

namespace engine {
class CharacterController;
}

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class CharacterFalling : public engine::Behaviour {
public:
    void Reflect(engine::FieldVisitor& v) override;
    // Looks up the character controller on the own object when none is set.
    void Awake() override;
    void Update() override;

    engine::Ref<engine::CharacterController> controller;
};

}  // namespace game
