#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reaction.h"
#include "engine/core/Ref.h"

namespace engine {
class Animator;
}

namespace game {

class Character;

// The overlay shown while the player lies knocked down. Every level brings a new player
// character, so it connects itself to the new one at every "OnLevelLoaded".
class ScreenOverlay : public engine::Behaviour {
public:
    engine::Ref<engine::Animator> anim;  // bool "Active"
    engine::Reaction onActivate;
    engine::Reaction onDisable;

    // Connects to the current player's knock-down and recovery, and drops what is still shown
    // for the previous one (a load that comes while the player lies on the floor).
    void Init();
    void Activate();
    void Disactivate();
    void Disable();

    void Reflect(engine::FieldVisitor& v) override;
    // Registers Init under "OnLevelLoaded".
    void Awake() override;

private:
    engine::Ref<Character> connected_;
};

}  // namespace game
