#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// A baked navmesh as a level stores it: the grid of tiles and, per tile, its walkable layers
// in the tile cache's layer format, so obstacles (navmesh cuts) can be stamped into them and the
// tiles rebuilt while the level runs. The bytes start with a header of our own (magic, version,
// length, checksum), so that foreign or damaged bytes are refused before Detour sees them.
struct NavMeshData {
    static constexpr std::uint32_t kMagic = 0x564e5454;  // "TTNV" read as little-endian bytes
    static constexpr std::uint32_t kVersion = 1;
    // Walkable layers kept per tile (floors above floors); the baker drops any beyond these.
    static constexpr int kMaxLayersPerTile = 16;

    Vector3 origin{0};  // corner of tile (0, 0), at the lowest point of the geometry
    float cellSize = 0;
    float cellHeight = 0;
    int tileSize = 0;  // cells per tile side
    float agentHeight = 0;
    float agentRadius = 0;
    float agentMaxClimb = 0;
    float maxSimplificationError = 0;
    int tilesX = 0;
    int tilesZ = 0;
    std::vector<std::vector<std::uint8_t>> layers;  // tile cache layers, in tile order

    float TileWorldSize() const { return tileSize * cellSize; }
    std::vector<std::uint8_t> Serialize() const;
    // A payload behind our header with its checksum (tools and tests build odd payloads).
    static std::vector<std::uint8_t> Seal(const std::vector<std::uint8_t>& payload);
    // None with `error` set (one line, no file name) when the bytes are not a navmesh of ours.
    static std::optional<NavMeshData> Parse(const std::vector<std::uint8_t>& bytes,
                                            std::string& error);
};

}  // namespace engine
