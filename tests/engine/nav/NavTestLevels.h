#pragma once

// Small levels for the navigation tests, as the baker's triangle input.

#include <glm/mat4x4.hpp>

#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMeshBaker.h"
#include "engine/nav/NavMeshData.h"

namespace navtest {

using engine::NavGeometry;
using engine::Vector3;

// A 20 × 10 m floor (x -10..10, z -5..5) with its top at y = 0.
inline NavGeometry OpenFloor() {
    NavGeometry g;
    g.AddBox(glm::mat4(1), {0, -0.1f, 0}, {20, 0.2f, 10}, NavGeometry::Area::Walkable);
    return g;
}

// The floor with a wall across it at x = 0 from z = -5 to z = 2; the way round is the 3 m gap
// at z 2..5.
inline NavGeometry WalledFloor() {
    NavGeometry g = OpenFloor();
    g.AddBox(glm::mat4(1), {0, 1, -1.5f}, {0.4f, 2, 7}, NavGeometry::Area::Obstacle);
    return g;
}

inline engine::NavMeshData Bake(const NavGeometry& g, engine::NavBakeSettings s = {}) {
    std::string error;
    auto data = engine::NavMeshBaker::Bake(g, s, error);
    if (!data) throw std::runtime_error("bake failed: " + error);
    return *data;
}

}  // namespace navtest
