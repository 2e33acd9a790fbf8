#pragma once

// The colours of a guard's view cone. By default they are the guard's own (calm and alarm, as
// authored). The colour-blind palette replaces both with a pair that differs in hue for every
// kind of colour blindness and in lightness for those who see no hue at all: a blue while
// calm, a dark vermilion on alarm, both darker than every floor like the authored pair. The
// alarm also pulses (it darkens to half its brightness and back, twice a second), so it reads
// without colour; darkening keeps it at least as readable on every floor at every moment.

#include "engine/core/Color.h"

namespace game {

struct ConePalette {
    static constexpr engine::Color kCalmColourBlind{0.0f, 0.35f, 0.60f, 1};
    static constexpr engine::Color kAlarmColourBlind{0.50f, 0.10f, 0.0f, 1};
    static constexpr float kPulseHz = 2;      // under the three flashes a second that can harm
    static constexpr float kPulseLow = 0.5f;  // share of the alarm's brightness at the pulse's low

    // The cone's colour now; the authored colours give the opacity in both palettes.
    static engine::Color Colour(const engine::Color& calm, const engine::Color& alarm, bool hunting,
                                bool colourBlind, double seconds);
};

}  // namespace game
