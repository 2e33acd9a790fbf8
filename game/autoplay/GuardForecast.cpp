/*
 * Samples every guard's eye pose, turns the history into a guess at where that eye will be, and
 * tests points against the guess. Watch passes each guard to Sample, which looks for a repeating
 * round with FindRound; once one is found, the tour stays fixed and only `phase`, the index into
 * it, moves on, with FindPhase restoring it after it is lost. Seen gets its poses from Predict,
 * which reads the tour while `phase` is set and extrapolates otherwise. Phases and lags count
 * samples, not clock time, so Watch has to be called at least as often as samples fall due.
 */
#include "game/autoplay/GuardForecast.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "game/guards/CharacterAI.h"
#include "game/guards/FieldOfViewVisualization.h"

namespace game {

namespace {
using engine::Vector3;

constexpr double kSampleEvery = 0.1;
// A minute of watching is more than any round of the levels.
constexpr size_t kKeep = 600;
// In samples, so 1.5 seconds. At shorter lags a slow guard resembles itself without having
// repeated anything.
constexpr int kShortestRound = 15;
// How unlike two poses are: metres, with a turn of 60 degrees counting as a metre.
float Unlike(float dx, float dz, float dyaw, bool sameLook) {
    // `dyaw` must already be wrapped by DeltaAngle. Poses 0.3 m and 30 degrees apart score 0.3 +
    // 0.5 = 0.8, and a cone shown in only one of them adds 1.
    return std::sqrt(dx * dx + dz * dz) + std::fabs(dyaw) / 60.f + (sameLook ? 0.f : 1.f);
}

// Degrees with 0 along +z and 90 along +x, hence x before z in atan2.
float YawOf(const Vector3& forward) {
    return std::atan2(forward.x, forward.z) * 57.2957795f;
}
}  // namespace

// Zero samples is what makes the next Watch take a sample at once and restart `since_`.
void GuardForecast::Forget() {
    guards_.clear();
    samples_ = 0;
    next_ = 0;
}

// The reference holds only until the next new guard is added, since push_back may move the
// vector's contents.
GuardForecast::Guard& GuardForecast::Track(CharacterAI* ai) {
    for (Guard& g : guards_)
        if (g.ai.Get() == ai) return g;
    guards_.push_back({});
    guards_.back().ai = ai;
    return guards_.back();
}

void GuardForecast::Watch(double now) {
    if (samples_ && now < next_) return;
    if (!samples_) since_ = now;
    // Counted from the time the sample was due, not from `now`, so late frames do not stretch the
    // interval: due at 5.0 and taken at 5.03, the next is still due at 5.1.
    next_ = (samples_ ? next_ : now) + kSampleEvery;
    if (next_ < now) next_ = now + kSampleEvery;  // after a pause: sample on from here
    ++samples_;
    std::erase_if(guards_, [](const Guard& g) { return !g.ai; });
    for (CharacterAI* ai : engine::FindObjectsOfType<CharacterAI>()) {
        // Sample dereferences `view`, so a guard without one is left out here.
        if (!ai->fieldOfViewVisualization) continue;
        Guard& g = Track(ai);
        g.view = ai->fieldOfViewVisualization.Get();
        Sample(g);
    }
}

void GuardForecast::Sample(Guard& g) {
    engine::Transform* eye = g.view->GetTransform();
    const Vector3 at = eye->Position();
    Pose pose{at.x, at.z, YawOf(eye->Forward()), g.view->IsActiveAndEnabled()};
    if (!g.poses.empty()) {
        const Pose& first = g.poses.front();
        // Over 15 cm or 9 degrees from the oldest pose kept counts as having moved, and the flag
        // then stays set. Passing `true` keeps the cone's hiding out of the measure.
        if (Unlike(pose.x - first.x, pose.z - first.z,
                   engine::math::DeltaAngle(first.yaw, pose.yaw), true) > 0.15f)
            g.moved = true;
    }
    g.poses.push_back(pose);
    if (g.poses.size() > kKeep) g.poses.erase(g.poses.begin());
    if (!g.tour.empty()) {
        const int round = static_cast<int>(g.tour.size());
        // On its round as long as it does now what it did at this point of the round.
        if (g.phase >= 0) {
            g.phase = (g.phase + 1) % round;
            const Pose& then = g.tour[g.phase];
            // The allowance is half a metre or 30 degrees. A cone hidden where the tour had it
            // shown costs 1, which is enough by itself to lose the phase.
            if (Unlike(pose.x - then.x, pose.z - then.z,
                       engine::math::DeltaAngle(then.yaw, pose.yaw),
                       pose.looking == then.looking) > 0.5f)
                g.phase = -1;
        }
        // Off it (a chase, an object carried back): where it is on its round once it is back.
        if (g.phase < 0 && --g.checkIn <= 0) {
            // The search compares 20 poses at every place of the tour, so it runs on every third
            // sample only.
            g.checkIn = 3;
            g.phase = FindPhase(g.poses, g.tour);
        }
        // A known tour is not searched for again; it lasts until Forget or until the guard is
        // gone.
        return;
    }
    if (--g.checkIn > 0) return;
    g.checkIn = 5;
    if (const int round = FindRound(g.poses)) {
        // The newest pose becomes the last one of the tour, so the guard's present place is index
        // `round - 1`.
        g.tour.assign(g.poses.end() - round, g.poses.end());
        g.phase = round - 1;
    }
}

namespace {
// Whether the guard moved or turned over these poses.
bool Moving(const std::vector<GuardForecast::Pose>& poses, int from, int to) {
    float lowX = 1e9f, highX = -1e9f, lowZ = 1e9f, highZ = -1e9f, lowYaw = 1e9f, highYaw = -1e9f;
    for (int i = from; i < to; ++i) {
        const auto& a = poses[i];
        lowX = std::min(lowX, a.x), highX = std::max(highX, a.x);
        lowZ = std::min(lowZ, a.z), highZ = std::max(highZ, a.z);
        // Measured from the last pose, so that a turn across the wrap from 180 to -180 does not
        // look like a full circle.
        const float yaw = engine::math::DeltaAngle(poses[to - 1].yaw, a.yaw);
        lowYaw = std::min(lowYaw, yaw), highYaw = std::max(highYaw, yaw);
    }
    return highX - lowX > 0.3f || highZ - lowZ > 0.3f || highYaw - lowYaw > 10.f;
}
}  // namespace

int GuardForecast::FindPhase(const std::vector<Pose>& poses, const std::vector<Pose>& tour) {
    constexpr int kWindow = 20;
    const int n = static_cast<int>(poses.size());
    const int round = static_cast<int>(tour.size());
    // Needs two seconds of poses with some movement in them, as a guard standing still could be at
    // any of its stops.
    if (n < kWindow || !Moving(poses, n - kWindow, n)) return -1;
    int best = -1;
    float bestError = 1e9f;
    std::vector<float> errors(static_cast<size_t>(round));
    for (int phase = 0; phase < round; ++phase) {
        float error = 0;
        for (int j = 0; j < kWindow; ++j) {
            const Pose& a = poses[n - kWindow + j];
            // Lines the newest pose up with tour[phase] and the older ones before it. The
            // remainder can be negative in C++, so `round` is added: phase 0, j 0 and a round of
            // 15 give -19, then -4, then 11.
            const Pose& b = tour[((phase - kWindow + 1 + j) % round + round) % round];
            error += Unlike(a.x - b.x, a.z - b.z, engine::math::DeltaAngle(b.yaw, a.yaw),
                            a.looking == b.looking);
        }
        errors[phase] = error / kWindow;
        if (errors[phase] < bestError) bestError = errors[phase], best = phase;
    }
    if (bestError > 0.12f) return -1;
    // Two places of the round that look alike now: not sure yet which one it is.
    for (int phase = 0; phase < round; ++phase) {
        const int apart = std::abs(phase - best);
        // Distance is taken round the loop: places 2 and 148 in a round of 150 are 4 apart, not
        // 146. Places within 10 samples of the best naturally score alike and are not counted as
        // rivals.
        if (std::min(apart, round - apart) > 10 && errors[phase] < bestError + 0.1f) return -1;
    }
    return best;
}

// Lays the newest poses over those `lag` samples earlier, for growing lags. The first lag that
// fits well starts a match, and the search then follows the error down to its lowest point nearby,
// so the shortest round wins over its multiples.
int GuardForecast::FindRound(const std::vector<Pose>& poses) {
    const int n = static_cast<int>(poses.size());
    int found = 0;
    float foundError = 0;
    for (int lag = kShortestRound; lag < n; ++lag) {
        // Compared over a quarter of a round, from two and a half seconds to six.
        const int need = std::clamp(lag / 4, 25, 60);
        const int overlap = std::min(n - lag, 100);
        // Longer lags leave less overlap and need no less, so none of them could pass either. A
        // round of 100 samples needs 25 more: it can be found from 125 poses on.
        if (overlap < need) break;
        float error = 0;
        float lowX = 1e9f, highX = -1e9f, lowZ = 1e9f, highZ = -1e9f, lowYaw = 1e9f,
              highYaw = -1e9f;
        for (int i = n - overlap; i < n; ++i) {
            const Pose& a = poses[i];
            const Pose& b = poses[i - lag];
            error += Unlike(a.x - b.x, a.z - b.z, engine::math::DeltaAngle(b.yaw, a.yaw),
                            a.looking == b.looking);
            lowX = std::min(lowX, a.x), highX = std::max(highX, a.x);
            lowZ = std::min(lowZ, a.z), highZ = std::max(highZ, a.z);
            const float yaw = engine::math::DeltaAngle(poses[n - 1].yaw, a.yaw);
            lowYaw = std::min(lowYaw, yaw), highYaw = std::max(highYaw, yaw);
        }
        error /= static_cast<float>(overlap);
        // Standing still over the whole stretch says nothing about the round.
        const bool moving = highX - lowX > 0.3f || highZ - lowZ > 0.3f || highYaw - lowYaw > 10.f;
        if (found) {
            // With errors of 0.07, 0.03 and 0.05 at lags 98, 99 and 100, the loop ends at 100 and
            // the answer is 99.
            if (error >= foundError) break;  // past the best match near the first one
            found = lag, foundError = error;
        } else if (moving && error < 0.08f) {
            found = lag, foundError = error;
        }
    }
    return found;
}

GuardForecast::Pose GuardForecast::Predict(const Guard& g, float ahead) const {
    const int n = static_cast<int>(g.poses.size());
    const Pose& now = g.poses.back();
    // Rounded to the nearest sample: 0.26 seconds is 3 steps. `ahead` must not be negative, or the
    // index could fall before the tour.
    const int steps = static_cast<int>(std::lround(ahead / kSampleEvery));
    if (g.phase >= 0) {
        const int round = static_cast<int>(g.tour.size());
        return g.tour[(g.phase + steps) % round];
    }
    // Not known yet: it goes on as it goes now, for a second.
    if (n < 4) return now;
    const Pose& before = g.poses[n - 4];
    // `before` is three samples old, so `t` is in units of 0.3 seconds: 0.6 seconds ahead adds the
    // last movement twice. Past one second the guess stands still.
    const float t = std::min(ahead, 1.f) / (3 * static_cast<float>(kSampleEvery));
    Pose p = now;
    p.x += (now.x - before.x) * t;
    p.z += (now.z - before.z) * t;
    p.yaw += engine::math::DeltaAngle(before.yaw, now.yaw) * t;
    return p;
}

bool GuardForecast::Seen(const Vector3& point, float ahead) const {
    for (const Guard& g : guards_) {
        if (!g.ai || !g.view || g.poses.empty()) continue;
        const Pose p = Predict(g, ahead);
        if (!p.looking) continue;
        // A guard that has not moved needs no tour to be predictable, so it gets the narrow
        // margins too.
        const bool known = g.phase >= 0 || !g.moved;
        // Poses keep no height, so the eye's present one is used; the point's own height is
        // ignored and the ray runs level.
        const Vector3 origin{p.x, g.view->GetTransform()->Position().y, p.z};
        const Vector3 to{point.x - origin.x, 0, point.z - origin.z};
        const float distance = engine::math::Magnitude(to);
        if (distance > g.view->viewRadius + (known ? 0.3f : 0.9f)) continue;
        const float off = std::fabs(engine::math::DeltaAngle(p.yaw, YawOf(to)));
        // Within half a metre the direction is not tested: a point just behind the guard counts as
        // seen.
        if (distance > 0.5f && off > g.view->viewAngle * 0.5f + (known ? 5.f : 20.f)) continue;
        engine::RaycastHit hit;
        if (engine::Physics::Raycast(origin, engine::math::Normalized(to), hit, distance,
                                     g.view->obstacleMask))
            continue;
        return true;
    }
    return false;
}

// Also true while no guard has been sampled yet, since all_of accepts an empty list.
bool GuardForecast::Learned() const {
    return std::all_of(guards_.begin(), guards_.end(),
                       [](const Guard& g) { return !g.ai || !g.tour.empty() || !g.moved; });
}

}  // namespace game
