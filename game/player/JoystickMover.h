#pragma once

// Moves the player's character from the on-screen joystick plus the keyboard axes
// "Horizontal" and "Vertical" (added up, not normalised: a half-deflected stick walks at half
// speed), through the character controller on the same object, and turns it smoothly towards
// the direction of travel. Without a joystick it does nothing, keyboard included. Turning
// stops only with IsCanMove (the mover is disabled), not with IsCanRotate.

namespace engine {
class CharacterController;
class Joystick;
}  // namespace engine

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/player/CharacterMover.h"

namespace game {

class JoystickMover : public CharacterMover {
public:
    // `controller`, or the character controller on the own object (then kept).
    engine::CharacterController* Controller();

    // Switch the controller's collision on / off with the mover.
    void OnActivate() override;
    void OnDisactivate() override;

    void Reflect(engine::FieldVisitor& v) override;
    void Awake() override;
    void Update() override;

    // The way the player last steered (planar, unit length); zero until it first moves. The
    // character's facing turns towards it only gradually.
    engine::Vector3 LastMoveDirection() const { return lastMoveDirection_; }

    // Set by the game controller at every level load.
    engine::Ref<engine::Joystick> joystick;
    engine::Ref<engine::CharacterController> controller;

private:
    engine::Vector3 lastMoveDirection_{0, 0, 0};
};

}  // namespace game
