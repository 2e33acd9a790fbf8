#include "game/autoplay/CarefulPlanner.h"

#include <cmath>

#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshWorld.h"
#include "engine/physics/Physics.h"
#include "game/guards/CharacterAI.h"
#include "game/guards/FieldOfViewVisualization.h"

namespace game {

namespace {
using engine::Vector3;

constexpr double kDecideEvery = 0.1;
constexpr float kStep = 0.15f;
// How far ahead a leg is checked, and how long a spot must stay out of sight to wait there.
constexpr float kLookAhead = 4.f;
constexpr float kStayFor = 2.5f;
// After arriving, the bot stands a moment at the end of a leg (a pick-up, a put-down).
constexpr float kDwell = 0.8f;
// The least way worth walking to a spot to wait on.
constexpr float kMinStep = 0.3f;

float Flat(const Vector3& a, const Vector3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Where the bot is `t` seconds after setting off from `at` along `way` at `speed`.
Vector3 Along(const Vector3& at, const std::vector<Vector3>& way, float speed, float t) {
    float left = t * speed;
    Vector3 from = at;
    for (const Vector3& corner : way) {
        const float leg = Flat(from, corner);
        if (left <= leg) return from + (corner - from) * (leg > 0 ? left / leg : 0.f);
        left -= leg;
        from = corner;
    }
    return from;
}

float Length(const Vector3& at, const std::vector<Vector3>& way) {
    float total = 0;
    Vector3 from = at;
    for (const Vector3& corner : way) total += Flat(from, corner), from = corner;
    return total;
}

// The first corner of `way` that is not where the bot stands.
Vector3 NextCorner(const Vector3& at, const std::vector<Vector3>& way) {
    for (const Vector3& corner : way)
        if (Flat(at, corner) > 0.3f) return corner;
    return way.back();
}

engine::NavMeshWorld* Nav() {
    auto* nav = engine::Runtime::Current()->Find<engine::NavMeshWorld>();
    return nav && nav->IsLoaded() ? nav : nullptr;
}
}  // namespace

void CarefulPlanner::Forget() {
    forecast.Forget();
    round_.clear();
    last_ = {};
    decideAt_ = 0;
}

float CarefulPlanner::FirstSeen(const Vector3& at, const std::vector<Vector3>& way, float speed,
                                float until) const {
    for (float t = 0; t < until; t += kStep)
        if (forecast.Seen(Along(at, way, speed, t), t)) return t;
    return until;
}

bool CarefulPlanner::SafeStopBefore(const Vector3& at, const std::vector<Vector3>& path,
                                    float speed, float seen) const {
    // Part of the way is out of sight: worth walking if the bot can stop there and wait.
    for (float t = seen - kStep; t >= kMinStep; t -= kStep) {
        const Vector3 stop = Along(at, path, speed, t);
        bool safe = true;
        for (float wait = t; safe && wait < t + kStayFor; wait += kStep)
            safe = !forecast.Seen(stop, wait);
        if (safe) return true;
    }
    return false;
}

std::vector<std::vector<Vector3>> CarefulPlanner::WaysAround(const Vector3& at) const {
    std::vector<std::vector<Vector3>> ways;
    engine::NavMeshWorld* nav = Nav();
    if (!nav) return ways;
    for (float reach : {1.5f, 3.f, 4.5f}) {
        for (int i = 0; i < 16; ++i) {
            const Vector3 spot = at + engine::math::DirFromAngle(22.5f * i) * reach;
            std::vector<Vector3> way = nav->FindPath(at, spot);
            // Only a spot on the floor that the bot reaches without a long way round.
            if (way.empty() || Flat(way.back(), spot) > 0.3f || Length(at, way) > reach * 1.6f)
                continue;
            ways.push_back(std::move(way));
        }
    }
    return ways;
}

bool CarefulPlanner::SafeWay(const Vector3& at, const std::vector<Vector3>& way,
                             float speed) const {
    const float leg = std::min(Length(at, way) / speed + kDwell, kLookAhead);
    const float seen = FirstSeen(at, way, speed, leg);
    return seen >= leg || SafeStopBefore(at, way, speed, seen);
}

CarefulPlanner::Decision CarefulPlanner::Decide(const Vector3& at, const std::vector<Vector3>& path,
                                                float speed, double now, float waited) {
    if (now < decideAt_) return last_;
    decideAt_ = now + kDecideEvery;
    if (SafeWay(at, path, speed)) {
        round_.clear();
        return last_ = {Move::Go, at};
    }
    const bool canStay = FirstSeen(at, {}, speed, kStayFor) >= kStayFor;
    // The short way is watched: another way round, once waiting there has not helped.
    if (!canStay || waited > roundAfter) {
        if (RoundWay(at, path, speed)) return last_ = {Move::Round, NextCorner(at, round_)};
    }
    if (canStay) return last_ = {Move::Stay, at};
    // Where the bot stands an eye will come: a spot nearby that stays out of sight, the one
    // nearest the goal; with none, whatever keeps it out of sight longest.
    const Vector3 goal = path.empty() ? at : path.back();
    const float until = kStayFor + 1.f;
    Decision best{Move::Stay, at};
    float bestSeen = FirstSeen(at, {}, speed, until);
    float bestDistance = Flat(at, goal);
    const float seen = FirstSeen(at, path, speed, until);
    if (seen > bestSeen) best = {Move::Go, at}, bestSeen = seen;
    for (const std::vector<Vector3>& way : WaysAround(at)) {
        const float waySeen = FirstSeen(at, way, speed, until);
        const float distance = Flat(way.back(), goal);
        if (waySeen > bestSeen + 0.01f ||
            (waySeen >= bestSeen - 0.01f && distance < bestDistance)) {
            best = {Move::Aside, NextCorner(at, way)};
            bestSeen = waySeen;
            bestDistance = distance;
        }
    }
    return last_ = best;
}

bool CarefulPlanner::RoundWay(const Vector3& at, const std::vector<Vector3>& path, float speed) {
    engine::NavMeshWorld* nav = Nav();
    if (!nav || path.empty()) return false;
    const Vector3 goal = path.back();
    // The way round taken last holds while it stays safe and leads on.
    if (!round_.empty()) {
        while (round_.size() > 1 && Flat(at, round_.front()) < 0.3f) round_.erase(round_.begin());
        if (SafeWay(at, round_, speed)) return true;
        round_.clear();
    }
    // Else the shortest of the safe ways through a spot round the bot.
    const float shortest = Length(at, path);
    float best = shortest * 2.5f + 4.f;
    for (const std::vector<Vector3>& way : WaysAround(at)) {
        if (Length(at, way) < 2.f) continue;
        std::vector<Vector3> full = way;
        const std::vector<Vector3> rest = nav->FindPath(way.back(), goal);
        if (rest.empty() || Flat(rest.back(), goal) > 0.5f) continue;
        full.insert(full.end(), rest.begin(), rest.end());
        const float length = Length(at, full);
        if (length >= best || !SafeWay(at, full, speed)) continue;
        best = length;
        round_ = std::move(full);
    }
    return !round_.empty();
}

std::optional<Vector3> CarefulPlanner::RunFrom(const Vector3& at, const Vector3& goal) const {
    for (CharacterAI* guard : engine::FindObjectsOfType<CharacterAI>()) {
        if (!guard->IsChasing()) continue;
        const Vector3 from = guard->GetTransform()->Position();
        if (Flat(at, from) > 5.f) continue;
        // Out of its sight a chaser soon gives up: best a spot behind something, else far from
        // it, never past it, and not into another guard's eye. Of those, one on the way to the
        // goal: the bot is the faster, and a chaser that keeps up must not keep it from there.
        std::optional<Vector3> best;
        float bestScore = Flat(at, from) - 0.7f * Flat(at, goal);
        for (const std::vector<Vector3>& way : WaysAround(at)) {
            const Vector3 spot = way.back();
            const Vector3 away = spot - at;
            const Vector3 toGuard = from - at;
            if (away.x * toGuard.x + away.z * toGuard.z > 0) continue;
            float score = Flat(spot, from) - 0.7f * Flat(spot, goal);
            if (Hidden(from, spot, guard)) score += 3.f;
            if (forecast.Seen(spot, Length(at, way) / 4.f)) score -= 2.f;
            if (score > bestScore) best = NextCorner(at, way), bestScore = score;
        }
        return best;
    }
    return std::nullopt;
}

bool CarefulPlanner::Hidden(const Vector3& from, const Vector3& spot, CharacterAI* guard) const {
    FieldOfViewVisualization* view = guard->fieldOfViewVisualization.Get();
    if (!view) return false;
    const Vector3 eye{from.x, view->GetTransform()->Position().y, from.z};
    const Vector3 to{spot.x - eye.x, 0, spot.z - eye.z};
    engine::RaycastHit hit;
    return engine::Physics::Raycast(eye, engine::math::Normalized(to), hit,
                                    engine::math::Magnitude(to), view->obstacleMask);
}

}  // namespace game
