#pragma once

// How a careful player moves among guards it has watched: it only sets off along a leg when
// the guards' eyes, as it expects them over the next seconds, stay off every step of it; else
// it stands where no eye will come, and where one will, it steps aside to a spot that stays
// out of sight. A guard on its heels it outruns, away from it along the floor.

#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "game/autoplay/GuardForecast.h"

namespace game {

class CharacterAI;

class CarefulPlanner {
public:
    enum class Move { Go, Stay, Aside, Round };
    struct Decision {
        Move move = Move::Go;
        engine::Vector3 to{0, 0, 0};  // the next corner of the way aside or round
    };

    GuardForecast forecast;
    // Seconds of waiting for the short way before the bot looks for another way round.
    float roundAfter = 3;

    // What to do now at `at`, on the way along `path` (corners, the goal last) at `speed`
    // metres a second, having waited `waited` seconds for it. Decided afresh a few times a
    // second.
    Decision Decide(const engine::Vector3& at, const std::vector<engine::Vector3>& path,
                    float speed, double now, float waited);
    // A guard that chases the bot and is close: a spot to run to, away from it and towards
    // `goal` where it can.
    std::optional<engine::Vector3> RunFrom(const engine::Vector3& at,
                                           const engine::Vector3& goal) const;
    void Forget();

private:
    // The first moment (seconds from now) an eye would see the bot walking `way` from `at` and
    // then standing at its end, until `until`; `until` itself for none.
    float FirstSeen(const engine::Vector3& at, const std::vector<engine::Vector3>& way, float speed,
                    float until) const;
    // No eye sees the bot along `way` over the next seconds, or it can stop on it before one.
    bool SafeWay(const engine::Vector3& at, const std::vector<engine::Vector3>& way,
                 float speed) const;
    // Finds (or keeps) a safe way to the end of `path` through a spot round the bot, into
    // round_; false for none.
    bool RoundWay(const engine::Vector3& at, const std::vector<engine::Vector3>& path, float speed);
    // Somewhere on `path` before the moment `seen` the bot could stop and stay out of sight.
    bool SafeStopBefore(const engine::Vector3& at, const std::vector<engine::Vector3>& path,
                        float speed, float seen) const;
    // A wall or block stands between the guard's eye, were it at `from`, and `spot`.
    bool Hidden(const engine::Vector3& from, const engine::Vector3& spot, CharacterAI* guard) const;
    // Ways along the floor to spots round `at`, each without a long way round.
    std::vector<std::vector<engine::Vector3>> WaysAround(const engine::Vector3& at) const;

    Decision last_;
    std::vector<engine::Vector3> round_;
    double decideAt_ = 0;
};

}  // namespace game
