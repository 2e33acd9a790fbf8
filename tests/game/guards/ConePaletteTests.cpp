#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/guards/ConePalette.h"

using namespace engine;
using namespace game;

namespace {
float Lightness(const Color& c) {
    auto lin = [](float v) {
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}
}  // namespace

TEST(ConePalette, DefaultIsAuthoredColourBlindDiffersInLightnessAndPulses) {
    const Color calm{0.2f, 0.16f, 0.45f, 0.45f}, alarm{0.52f, 0.04f, 0.03f, 0.88f};
    EXPECT_EQ(ConePalette::Colour(calm, alarm, false, false, 0.3), calm);
    EXPECT_EQ(ConePalette::Colour(calm, alarm, true, false, 0.3), alarm);

    const Color cbCalm = ConePalette::Colour(calm, alarm, false, true, 0.3);
    EXPECT_FLOAT_EQ(cbCalm.a, calm.a);
    // Told apart without hue: over a light floor the calm cone is well over twice as light as
    // the alarm.
    const Color cbAlarm = ConePalette::Colour(calm, alarm, true, true, 0);
    const Color floor{0.86f, 0.83f, 0.76f, 1};
    auto over = [&](const Color& c) {
        return Color{c.r * c.a + floor.r * (1 - c.a), c.g * c.a + floor.g * (1 - c.a),
                     c.b * c.a + floor.b * (1 - c.a), 1};
    };
    EXPECT_GT((Lightness(over(cbCalm)) + 0.05f) / (Lightness(over(cbAlarm)) + 0.05f), 2.5f);
    // And without colour at all: the alarm darkens to half and back twice a second, at the
    // guard's own opacity.
    float low = 1, high = 0;
    for (int i = 0; i < 60; ++i) {
        const Color c = ConePalette::Colour(calm, alarm, true, true, i / 60.0);
        EXPECT_FLOAT_EQ(c.a, alarm.a);
        low = std::min(low, c.r), high = std::max(high, c.r);
    }
    EXPECT_FLOAT_EQ(high, ConePalette::kAlarmColourBlind.r);
    EXPECT_NEAR(low, ConePalette::kAlarmColourBlind.r * ConePalette::kPulseLow, 0.01f);
    EXPECT_FLOAT_EQ(ConePalette::Colour(calm, alarm, true, true, 0.5).r,
                    ConePalette::kAlarmColourBlind.r);  // a beat
}
