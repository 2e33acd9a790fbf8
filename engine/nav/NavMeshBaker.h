#pragma once

#include <optional>
#include <string>

#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMeshData.h"

namespace engine {

// Settings of a bake, in metres and degrees. The agent values are those of the largest walker
// (a guard): the navmesh keeps agentRadius away from walls and skips gaps under agentHeight.
struct NavBakeSettings {
    float cellSize = 0.1f;
    float cellHeight = 0.05f;
    float agentRadius = 0.35f;
    float agentHeight = 1.8f;
    float agentMaxClimb = 0.3f;
    float agentMaxSlope = 45.0f;
    int tileSize = 48;  // cells per tile side
    float maxEdgeLength = 12.0f;
    float maxSimplificationError = 1.3f;
    // Which collider layers the level collector takes as floor and which as obstacles (bit n =
    // layer n). Colliders on neither are left out (moving things, triggers, characters).
    unsigned walkableLayers = 1u << 0;
    unsigned obstacleLayers = 0;

    // Empty when usable, else what is wrong (one line).
    std::string Validate() const;
};

// Bakes a tiled navmesh with Recast: every tile of the geometry's bounds is rasterised with a
// border, filtered for the agent, eroded by its radius and split into height layers, which are
// kept in the tile cache's format (see NavMeshData).
class NavMeshBaker {
public:
    // None with `error` set when the settings are unusable or nothing walkable was found.
    static std::optional<NavMeshData> Bake(const NavGeometry& geometry,
                                           const NavBakeSettings& settings, std::string& error);
};

}  // namespace engine
