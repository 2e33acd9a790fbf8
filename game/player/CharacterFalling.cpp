/*
 * Moves a character controller by one gravity step per frame, keeping no fall speed between
 * frames.
 */
#include "game/player/CharacterFalling.h"

#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"

namespace game {

TIPTOE_COMPONENT(CharacterFalling);
TIPTOE_REQUIRED_REFERENCES(CharacterFalling, "controller");

void CharacterFalling::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("controller", controller);
}

void CharacterFalling::Awake() {
    if (!controller) controller = GetComponent<engine::CharacterController>();
}

void CharacterFalling::Update() {
    // Gravity serves as a velocity: at 10 units downward, a 0.02 s frame moves the controller 0.2
    // units.
    if (controller) controller->Move(engine::Physics::gravity * engine::Time::DeltaTime());
}

}  // namespace game
