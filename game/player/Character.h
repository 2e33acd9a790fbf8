#pragma once

// A person that moves through a level, the player's character or a guard. It owns the speeds
// and the two movement locks that movers read, measures its own planar velocity once a frame
// for the animator, and takes hits: a hit drops what the person carries, knocks it down for
// `knockDownTime` seconds (slowed by `knockDownMult`, unable to pick up, deaf to further hits)
// and, for a falling hit, locks moving and turning for the length of the "FallFlat" clip.
// The fall and the knock-down run side by side and end independently; the counted locks keep
// overlapping requests consistent.
//
// The character does not move itself: a mover (the joystick mover, a guard's path agent) does.

namespace engine {
class Animator;
}

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Delegate.h"
#include "engine/core/Math.h"
#include "engine/core/Reaction.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/player/Forbidder.h"

namespace game {

class Holder;

class Character : public engine::Behaviour {
public:
    enum class ControlType { player = 0, AI = 1 };

    // Takes a hit without falling.
    void Hit();
    // Ignored while knocked down; otherwise drops what is carried, starts the knock-down,
    // optionally falls flat, then runs onHit.
    void Hit(bool fallDown);

    // Length in seconds of the first clip of the animator's controller called exactly `name`;
    // 0 (with an error line) when there is none.
    static float GetAnimationLength(engine::Animator* animator, const std::string& name);

    ControlType GetControlType() const { return controlType; }
    void SetControlType(ControlType type) { controlType = type; }
    // Planar displacement of the last frame (y is 0), in world units per frame.
    engine::Vector3 Velocity() const { return velocity_; }
    void SetVelocity(const engine::Vector3& v) { velocity_ = v; }
    // Velocity per second; zero while time stands still.
    engine::Vector3 TimeScaledVelocity() const;
    // Speeds with the knock-down factor applied; setting writes the unscaled field.
    float MoveSpeed() const;
    void SetMoveSpeed(float value) { moveSpeed = value; }
    float RotationSpeed() const;
    void SetRotationSpeed(float value) { rotationSpeed = value; }
    Holder* GetHolder() const;
    engine::Animator* GetAnimator() const;
    bool IsKnockDown() const { return isKnockDown_; }

    void Reflect(engine::FieldVisitor& v) override;
    // Finds the animator and the holder among the children (own object included).
    void Awake() override;
    // Takes the starting position as the last one.
    void Start() override;
    // Feeds "Move" and "MoveSpeed" from the velocity measured at the end of the last frame.
    void Update() override;
    // Measures this frame's planar displacement, after every mover has run.
    void LateUpdate() override;

    ControlType controlType = ControlType::AI;
    float moveSpeed = 5;
    float rotationSpeed = 5;
    float knockDownMult = 0.25f;
    float moveAccuracy = 0.05f;
    float knockDownTime = 2;
    engine::Vector3 lastPos{0, 0, 0};

    Forbidder IsCanRotate;
    Forbidder IsCanMove;
    // Every accepted hit, after the knock-down has begun; subscribed from code.
    engine::CallbackList<> onHit;
    engine::Reaction onKnockDown;
    engine::Reaction onOutFromKnockDown;

private:
    engine::Routine KnockDown();
    engine::Routine FallingDown();

    engine::Vector3 velocity_{0, 0, 0};
    engine::Ref<Holder> holder_;
    engine::Ref<engine::Animator> animator_;
    bool isKnockDown_ = false;
};

}  // namespace game

TIPTOE_ENUM(game::Character::ControlType, {"player", 0}, {"AI", 1})
