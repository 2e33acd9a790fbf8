#pragma once

// The colours of a guard's view cone. By default they are the guard's own (calm and alarm, as
// authored). The colour-blind palette replaces both with a pair that differs in hue for every
// kind of colour blindness and in lightness for those who see no hue at all: a light sky blue
// while calm, a dark vermilion on alarm. The alarm also pulses (its opacity swings between
// full and a little over half, twice a second), so it reads without colour.

#include "engine/core/Color.h"

namespace game {

struct ConePalette {
    static constexpr engine::Color kCalmColourBlind{0.34f, 0.71f, 0.91f, 1};
    static constexpr engine::Color kAlarmColourBlind{0.80f, 0.27f, 0.0f, 1};
    static constexpr float kPulseHz = 2;       // under the three flashes a second that can harm
    static constexpr float kPulseLow = 0.55f;  // share of the alarm's opacity at the pulse's low

    // The cone's colour now; the authored colours give the opacity in both palettes.
    static engine::Color Colour(const engine::Color& calm, const engine::Color& alarm, bool hunting,
                                bool colourBlind, double seconds);
};

}  // namespace game
