#pragma once

// Running a guard test's game for a while, and reading where a guard faces.

#include <cmath>

#include "engine/core/Math.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "tests/support/Frame.h"

namespace guardtest {

inline void StepFor(engine::Runtime& rt, float seconds) {
    for (int i = 0, n = static_cast<int>(std::lround(seconds / kDt)); i < n; ++i) rt.Step(kDt);
}

// Yaw in degrees, -180..180, of a rotation's forward direction.
inline float Yaw(const engine::Transform* t) {
    const engine::Vector3 f = t->Forward();
    return std::atan2(f.x, f.z) * engine::math::kRad2Deg;
}

}  // namespace guardtest
