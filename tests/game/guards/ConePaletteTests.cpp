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
    const Color calm{1, 1, 0.7f, 0.3f}, alarm{1, 0.35f, 0.3f, 0.5f};
    EXPECT_EQ(ConePalette::Colour(calm, alarm, false, false, 0.3), calm);
    EXPECT_EQ(ConePalette::Colour(calm, alarm, true, false, 0.3), alarm);

    const Color cbCalm = ConePalette::Colour(calm, alarm, false, true, 0.3);
    EXPECT_FLOAT_EQ(cbCalm.a, calm.a);
    // Told apart without hue: the calm blue is at least twice as light as the alarm.
    const Color cbAlarm = ConePalette::Colour(calm, alarm, true, true, 0);
    EXPECT_GT((Lightness(cbCalm) + 0.05f) / (Lightness(cbAlarm) + 0.05f), 2.f);
    // And without colour at all: the alarm's opacity swings twice a second.
    float low = 1, high = 0;
    for (int i = 0; i < 60; ++i) {
        const float a = ConePalette::Colour(calm, alarm, true, true, i / 60.0).a;
        low = std::min(low, a), high = std::max(high, a);
    }
    EXPECT_FLOAT_EQ(high, alarm.a);
    EXPECT_NEAR(low, alarm.a * ConePalette::kPulseLow, 0.01f);
    EXPECT_FLOAT_EQ(ConePalette::Colour(calm, alarm, true, true, 0.5).a, alarm.a);  // a beat
}
