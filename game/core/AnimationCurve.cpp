/*
 * Finds the first segment whose end reaches the given time and blends its two values linearly.
 */
#include "game/core/AnimationCurve.h"

namespace game {

float AnimationCurve::Evaluate(float time) const {
    if (keys.empty()) return 0;
    if (time <= keys.front().x) return keys.front().y;
    if (time >= keys.back().x) return keys.back().y;
    for (size_t i = 1; i < keys.size(); ++i) {
        const engine::Vector2& a = keys[i - 1];
        const engine::Vector2& b = keys[i];
        // At a step inside the curve, the exact time of the step still gives the value before it.
        if (time > b.x) continue;
        const float span = b.x - a.x;
        if (span <= 0) return b.y;
        return a.y + (b.y - a.y) * ((time - a.x) / span);
    }
    return keys.back().y;
}

}  // namespace game
