#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reaction.h"
#include "engine/core/Ref.h"

namespace engine {
class Animator;
class Graphic;
}  // namespace engine

namespace game {

class Character;

// The overlay shown while the player lies knocked down: its vignette fades in over
// fadeInTime and out over fadeOutTime (game time), a soft darkening rather than a hard-edged
// band. Every level brings a new player character, so it connects itself to the new one at
// every "OnLevelLoaded".
class ScreenOverlay : public engine::Behaviour {
public:
    engine::Ref<engine::Animator> anim;  // bool "Active"
    engine::Ref<engine::Graphic> vignette;
    float fadeInTime = 0.25f;
    float fadeOutTime = 0.4f;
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
    // Hides the vignette unless a knock-down has shown it already.
    void Start() override;

private:
    void FadeVignette(float alpha, float seconds);

    engine::Ref<Character> connected_;
};

}  // namespace game
