#include "game/autoplay/GuardForecast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace game {
namespace {

using Pose = GuardForecast::Pose;

// Ten samples a second of a guard's eye, from what it does at each moment.
std::vector<Pose> Watch(float seconds, const std::function<Pose(float)>& at, float from = 0) {
    std::vector<Pose> poses;
    for (int i = 0; i < static_cast<int>(seconds * 10); ++i) poses.push_back(at(from + i * 0.1f));
    return poses;
}

// A camera's sweep: out 55 degrees in 2.2 s, a pause, back 110 degrees in 4.4 s, a pause, and
// home again: 9.8 s a round.
Pose Camera(float t) {
    t = std::fmod(t, 9.8f);
    float yaw = t < 2.2f   ? 25 * t
                : t < 2.7f ? 55
                : t < 7.1f ? 55 - 25 * (t - 2.7f)
                : t < 7.6f ? -55
                           : -55 + 25 * (t - 7.6f);
    return {4, 1, yaw, true};
}

// A patrol up and down six metres at 1.6 m/s that stands 1.2 s at each end: 9.9 s a round.
Pose Patrol(float t) {
    t = std::fmod(t, 9.9f);
    const float walk = 6 / 1.6f;
    if (t < walk) return {-3 + 1.6f * t, 0, 90, true};
    if (t < walk + 1.2f) return {3, 0, 90, true};
    if (t < 2 * walk + 1.2f) return {3 - 1.6f * (t - walk - 1.2f), 0, -90, true};
    return {-3, 0, -90, true};
}

TEST(GuardForecastTest, FindsTheRoundOnceOneIsWatchedButNotBefore) {
    struct Case {
        const char* name;
        std::function<Pose(float)> guard;
        int round;
    };
    for (const Case& c : {Case{"camera", Camera, 98}, Case{"patrol", Patrol, 99}}) {
        SCOPED_TRACE(c.name);
        // Less than a round and a bit: no round yet (not a half one that looks alike).
        EXPECT_EQ(GuardForecast::FindRound(Watch(c.round / 10.f + 1.f, c.guard)), 0);
        EXPECT_NEAR(GuardForecast::FindRound(Watch(c.round / 10.f * 1.6f, c.guard)), c.round, 1);
        // Watched from any moment, also for several rounds: the round, not a multiple of it.
        EXPECT_NEAR(GuardForecast::FindRound(Watch(35, c.guard, 3.3f)), c.round, 1);
    }
    // A guard that never moved has no round to learn.
    EXPECT_EQ(GuardForecast::FindRound(Watch(30, [](float) { return Pose{1, 2, 30, true}; })), 0);
}

TEST(GuardForecastTest, FindsWhereOnItsRoundAGuardIsFromItsLastTwoSeconds) {
    const std::vector<Pose> tour = Watch(9.9f, Patrol);
    // Walking: one place fits, the sample the last pose was taken at.
    EXPECT_EQ(GuardForecast::FindPhase(Watch(3, Patrol, 20.f), tour), (200 + 29) % 99);
    // Standing at an end for the whole window: it could be any moment of the stand.
    EXPECT_EQ(GuardForecast::FindPhase(Watch(1, Patrol, 3.8f), tour), -1);
    // Somewhere off its round (chasing): nowhere.
    EXPECT_EQ(GuardForecast::FindPhase(Watch(3,
                                             [](float t) {
                                                 return Pose{2 * t, 3, 0, true};
                                             }),
                                       tour),
              -1);
}

}  // namespace
}  // namespace game
