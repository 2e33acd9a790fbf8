#pragma once

#include "game/screens/AudioSwitchToggle.h"

namespace game {

// A switch of the settings panel for an on/off accessibility setting: it looks and behaves
// like the audio switches (a tap flips and stores the setting) over the player's settings.
class AccessibilityToggle : public AudioSwitchToggle {
public:
    enum class Option { ColourBlind, ReducedMotion };

    Option option = Option::ColourBlind;

    bool IsOn() const override;
    void Flip() override;

    void Reflect(engine::FieldVisitor& v) override;
};

}  // namespace game

TIPTOE_ENUM(game::AccessibilityToggle::Option, {"ColourBlind", 0}, {"ReducedMotion", 1})
