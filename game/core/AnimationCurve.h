#pragma once

// A designer-shaped mapping of a progress value to a factor (aiming ease, a patrol turn's
// profile): keys of (time, value), linear between keys, held flat before the first key and
// after the last. A new curve rises linearly from (0, 0) to (1, 1).
//
//   "curve": { "keys": [[0, 0], [0.5, 1], [1, 0]] }

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Reflection.h"

namespace game {

struct AnimationCurve {
    // Keys in ascending time; ties keep their order (a step).
    std::vector<engine::Vector2> keys{{0, 0}, {1, 1}};

    // 0 with no keys.
    float Evaluate(float time) const;
    void Reflect(engine::FieldVisitor& v) { v("keys", keys); }
};

}  // namespace game
