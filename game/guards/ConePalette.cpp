/*
 * Picks the cone's colour from its arguments alone, keeping no state, so equal times give equal
 * pulse phases.
 */
#include "game/guards/ConePalette.h"

#include <cmath>

namespace game {

engine::Color ConePalette::Colour(const engine::Color& calm, const engine::Color& alarm,
                                  bool hunting, bool colourBlind, double seconds) {
    if (!colourBlind) return hunting ? alarm : calm;
    if (!hunting) return {kCalmColourBlind.r, kCalmColourBlind.g, kCalmColourBlind.b, calm.a};
    constexpr double kTwoPi = 6.283185307179586;
    // Phase stays in double so long run times keep the pulse smooth; at 0.25 s wave is 0, making
    // share 0.5.
    const float wave = static_cast<float>(0.5 + 0.5 * std::cos(kTwoPi * kPulseHz * seconds));
    const float share = kPulseLow + (1 - kPulseLow) * wave;
    return {kAlarmColourBlind.r * share, kAlarmColourBlind.g * share, kAlarmColourBlind.b * share,
            alarm.a};
}

}  // namespace game
