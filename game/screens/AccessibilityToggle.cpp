/*
 * Reads and flips one of two player settings, chosen by `option`, and without current settings
 * shows off and ignores taps.
 */
#include "game/screens/AccessibilityToggle.h"

#include "engine/core/Reaction.h"
#include "game/core/PlayerSettings.h"

namespace game {

TIPTOE_COMPONENT(AccessibilityToggle);
TIPTOE_METHOD(AccessibilityToggle, Flip);

void AccessibilityToggle::Reflect(engine::FieldVisitor& v) {
    AudioSwitchToggle::Reflect(v);
    v("option", option);
}

bool AccessibilityToggle::IsOn() const {
    PlayerSettings* s = PlayerSettings::Current();
    if (!s) return false;
    // Flip splits on the same test, so the state shown is that of the setting a tap changes.
    return option == Option::ColourBlind ? s->IsColourBlind() : s->IsReducedMotion();
}

void AccessibilityToggle::Flip() {
    PlayerSettings* s = PlayerSettings::Current();
    if (!s) return;
    if (option == Option::ColourBlind)
        s->SetColourBlind(!s->IsColourBlind());
    else
        s->SetReducedMotion(!s->IsReducedMotion());
}

}  // namespace game
