#pragma once

// Short vibrations of a given kind, played on whatever can vibrate: a game controller's rumble
// motors, or the haptic device SDL finds (a phone's vibrator). Without one nothing happens; the
// kind asked for is still remembered, so tests can see what the game played.

#include <optional>

#include "engine/core/Reflection.h"

namespace engine {

enum class HapticType {
    Selection = 0,
    Success = 1,
    Warning = 2,
    Failure = 3,
    LightImpact = 4,
    MediumImpact = 5,
    HeavyImpact = 6,
    None = 7,
};

class Haptics {
public:
    // Plays on every device that can vibrate; None plays nothing. No-op without a runtime.
    // Strength scales the pattern (Scaled); 1 plays it as it is.
    static void Play(HapticType type, float strength = 1);
    // What the current runtime was last asked to play, how strong, and how many times it was
    // asked.
    static std::optional<HapticType> LastPlayed();
    static float LastStrength();
    static int PlayCount();
    // Devices that vibrated at the last Play (0 where there are none).
    static int LastDeviceCount();

    // Strength of the two motors (0..1) and duration for each kind.
    struct Pattern {
        float low = 0, high = 0;
        int milliseconds = 0;
    };
    static Pattern PatternOf(HapticType type);
    // A pattern made weaker or stronger: below 1 the motors turn slower; above 1 they turn
    // faster (up to full speed) and the buzz lasts longer by the same share, so a pattern
    // already at full speed still feels stronger.
    static Pattern Scaled(Pattern pattern, float strength);
};

}  // namespace engine

TIPTOE_ENUM(engine::HapticType, {"Selection", 0}, {"Success", 1}, {"Warning", 2}, {"Failure", 3},
            {"LightImpact", 4}, {"MediumImpact", 5}, {"HeavyImpact", 6}, {"None", 7});
