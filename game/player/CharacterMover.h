#pragma once

// Base of the components that steer a character. It follows the character's IsCanMove lock:
// the lock forbidding disables the mover (no movement and no turning at all), the lock allowing
// enables it again. The listeners stay in place while the mover is disabled, since the allow
// listener is what brings it back.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class Character;

class CharacterMover : public engine::Behaviour {
public:
    // The Character on the same object; set each time the mover is enabled.
    Character* GetCharacter() const;

    // Called when the mover is enabled (before the character is looked up) / disabled.
    virtual void OnActivate() = 0;
    virtual void OnDisactivate() = 0;

    void OnEnable() override;
    void OnDisable() override;

private:
    void FollowLock();

    engine::Ref<Character> character_;
    engine::Ref<Character> following_;  // whose IsCanMove the mover listens to
};

}  // namespace game
