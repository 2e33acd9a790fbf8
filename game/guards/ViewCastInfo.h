#pragma once

#include "engine/core/Math.h"

namespace engine {
class Collider;
}

namespace game {

// One ray of a guard's view cone: whether it met an obstacle, where it ended, how long it was,
// and its global yaw in degrees; on a hit also the collider and the surface normal there.
struct ViewCastInfo {
    ViewCastInfo() = default;
    ViewCastInfo(bool hit, const engine::Vector3& point, float dst, float angle)
        : hit(hit), point(point), dst(dst), angle(angle) {}

    bool hit = false;
    engine::Vector3 point{0, 0, 0};
    float dst = 0;
    float angle = 0;
    const engine::Collider* collider = nullptr;
    engine::Vector3 normal{0, 0, 0};
};

// The two world points on either side of an obstacle's edge found between two cone rays; a side
// that was never narrowed stays the zero vector.
struct EdgeInfo {
    EdgeInfo() = default;
    EdgeInfo(const engine::Vector3& pointA, const engine::Vector3& pointB)
        : pointA(pointA), pointB(pointB) {}

    engine::Vector3 pointA{0, 0, 0};
    engine::Vector3 pointB{0, 0, 0};
};

}  // namespace game
