/*
 * Each update adds keyboard and stick into one planar vector, scales it by move speed and frame
 * time, and hands the step to the character controller, or writes it to the transform when there
 * is none. The same vector then passes two thresholds, one for the remembered direction and a far
 * smaller one for turning.
 */
#include "game/player/JoystickMover.h"

#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterController.h"
#include "engine/ui/Joystick.h"
#include "game/player/Character.h"

namespace game {

TIPTOE_COMPONENT(JoystickMover);
TIPTOE_REQUIRED_REFERENCES(JoystickMover, "controller");

void JoystickMover::Reflect(engine::FieldVisitor& v) {
    CharacterMover::Reflect(v);
    v("joystick", joystick);
    v("controller", controller);
}

void JoystickMover::Awake() {
    if (!controller) controller = GetComponent<engine::CharacterController>();
}

// The lookup is repeated while the reference is empty, so activation may come before Awake. The
// result is null if the object has no controller, and callers must check it.
engine::CharacterController* JoystickMover::Controller() {
    if (!controller) controller = GetComponent<engine::CharacterController>();
    return controller.Get();
}

void JoystickMover::OnActivate() {
    if (engine::CharacterController* c = Controller()) c->SetEnabled(true);
}

void JoystickMover::OnDisactivate() {
    if (engine::CharacterController* c = Controller()) c->SetEnabled(false);
}

void JoystickMover::Update() {
    Character* character = GetCharacter();
    if (!joystick || !character) return;
    engine::Vector3 keys{engine::Input::GetAxis("Horizontal"), 0,
                         engine::Input::GetAxis("Vertical")};
    engine::Vector3 stick{joystick->Horizontal(), 0, joystick->Vertical()};
    // Not normalised: keyboard and stick add up, and a half-deflected stick walks at half speed.
    engine::Vector3 d = keys + stick;
    d.y = 0;
    float dt = engine::Time::DeltaTime();
    // With half deflection, speed 4 and a 0.02 s frame, the step is 0.5 x 4 x 0.02 = 0.04 units.
    engine::Vector3 delta = d * character->MoveSpeed() * dt;
    engine::Transform* transform = GetTransform();
    if (engine::CharacterController* c = Controller())
        c->Move(delta);
    else
        transform->SetPosition(transform->Position() + delta);
    // A stick barely off centre (a thumb lifting) does not change where the player was going.
    if (engine::math::SqrMagnitude(d) >= 0.04f) lastMoveDirection_ = engine::math::Normalized(d);
    // Both limits are squared lengths: 0.04 above means a deflection of 0.2, this one 0.00001. A
    // zero vector would give LookRotation no direction.
    if (engine::math::SqrMagnitude(d) >= 1e-10f) {
        engine::Quaternion look = engine::math::LookRotation(d, engine::math::Up());
        transform->SetRotation(
            engine::math::Lerp(transform->Rotation(), look, dt * character->RotationSpeed()));
    }
}

}  // namespace game
