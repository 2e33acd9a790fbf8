/*
 * Turns a triangle soup into compressed tile-cache layers with Recast. Bake first rejects bad
 * settings and geometry and marks triangles walkable by slope. Then, tile by tile, it rasterises
 * the overlapping triangles, filters and erodes the walkable surface, splits it into height layers
 * and packs them into the result. Later steps lean on the early checks: indices are used without
 * further tests, and tile sizes are narrowed to bytes. A tile that fails gives up the whole bake
 * with an error text.
 */
#include "engine/nav/NavMeshBaker.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <DetourAlloc.h>
#include <Recast.h>

#include "engine/nav/TileCacheCodec.h"

namespace engine {

namespace {
// One deleter with an overload per Recast type, so the early returns in Bake free whatever the
// current tile has allocated.
struct HeightfieldDeleter {
    void operator()(rcHeightfield* h) const { rcFreeHeightField(h); }
    void operator()(rcCompactHeightfield* h) const { rcFreeCompactHeightfield(h); }
    void operator()(rcHeightfieldLayerSet* h) const { rcFreeHeightfieldLayerSet(h); }
};
template <class T>
using RcPtr = std::unique_ptr<T, HeightfieldDeleter>;

// Footprint of a triangle on the ground plane, worked out once and tested against every tile.
struct TriangleBounds {
    float minX, maxX, minZ, maxZ;
};
}  // namespace

// Returns the first problem found, or an empty string when the settings can be used.
std::string NavBakeSettings::Validate() const {
    // The finite test is needed besides the comparison, as infinity is above 0.
    auto positive = [](float v) { return std::isfinite(v) && v > 0; };
    if (!positive(cellSize)) return "cellSize must be above 0";
    if (!positive(cellHeight)) return "cellHeight must be above 0";
    if (!positive(agentHeight)) return "agentHeight must be above 0";
    if (!std::isfinite(agentRadius) || agentRadius < 0) return "agentRadius must be 0 or more";
    if (!std::isfinite(agentMaxClimb) || agentMaxClimb < 0)
        return "agentMaxClimb must be 0 or more";
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
    if (!(agentMaxSlope > 0 && agentMaxSlope < 90)) return "agentMaxSlope must be within 0..90";
    if (tileSize < 8) return "tileSize must be 8 or more";
    // Must match cfg.borderSize in Bake. A radius of 0.35 with cells of 0.1 gives 4 + 3 = 7 cells,
    // so tileSize may be at most 255 - 14 = 241.
    const int border = static_cast<int>(std::ceil(agentRadius / cellSize)) + 3;
    if (tileSize + 2 * border > 255)
        return "tileSize plus the border of agentRadius / cellSize + 3 cells on each side must "
               "stay within 255 cells";
    if (!positive(maxSimplificationError)) return "maxSimplificationError must be above 0";
    if (!std::isfinite(maxEdgeLength) || maxEdgeLength < 0)
        return "maxEdgeLength must be 0 or more";
    return {};
}

std::optional<NavMeshData> NavMeshBaker::Bake(const NavGeometry& geometry, const NavBakeSettings& s,
                                              std::string& error) {
    error = s.Validate();
    if (!error.empty()) return std::nullopt;
    // The tile loop reads three indices for each area, so a mismatch would run past the index list
    // or leave triangles out.
    if (geometry.triangles.size() != geometry.areas.size() * 3) {
        error = "geometry has " + std::to_string(geometry.triangles.size()) + " indices for " +
                std::to_string(geometry.areas.size()) + " triangle areas";
        return std::nullopt;
    }
    const int vertexCount = static_cast<int>(geometry.vertices.size());
    for (int i : geometry.triangles) {
        if (i < 0 || i >= vertexCount) {
            error = "geometry has a triangle index out of range";
            return std::nullopt;
        }
    }
    // A NaN or infinite coordinate would spoil the bounds, and with them the tile counts.
    for (const Vector3& v : geometry.vertices) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
            error = "geometry has a vertex that is not a finite number";
            return std::nullopt;
        }
    }
    const int triCount = geometry.TriangleCount();
    // Obstacles alone can only block, so there would be no surface to bake.
    if (std::none_of(geometry.areas.begin(), geometry.areas.end(),
                     [](NavGeometry::Area a) { return a == NavGeometry::Area::Walkable; })) {
        error = "no walkable geometry to bake";
        return std::nullopt;
    }

    Vector3 bmin, bmax;
    geometry.Bounds(bmin, bmax);
    // Side of a tile in world units, border not counted: 48 cells of 0.25 make 12.
    const float tileWorld = s.tileSize * s.cellSize;
    NavMeshData out;
    out.origin = bmin;
    out.cellSize = s.cellSize;
    out.cellHeight = s.cellHeight;
    out.tileSize = s.tileSize;
    out.agentHeight = s.agentHeight;
    out.agentRadius = s.agentRadius;
    out.agentMaxClimb = s.agentMaxClimb;
    out.maxSimplificationError = s.maxSimplificationError;
    // Rounded up so that the last, partly filled tile is included: 30 units over tiles of 12 give
    // 3. At least one tile remains when the geometry has no extent along an axis.
    out.tilesX = std::max(1, static_cast<int>(std::ceil((bmax.x - bmin.x) / tileWorld)));
    out.tilesZ = std::max(1, static_cast<int>(std::ceil((bmax.z - bmin.z) / tileWorld)));
    if (out.tilesX > 256 || out.tilesZ > 256) {
        error = "level is too large for the tile size (" + std::to_string(out.tilesX) + " x " +
                std::to_string(out.tilesZ) + " tiles, at most 256 x 256)";
        return std::nullopt;
    }

    // Areas by slope. The normal's sign depends on the winding, which collider meshes do not
    // agree on, so a face counts as floor when it is flat enough either way up; the underside
    // of a floor lies inside the solid below its top and never becomes a surface.
    const float walkableCos = std::cos(s.agentMaxSlope * math::kDeg2Rad);
    // Everything starts as not walkable. Obstacles and steep faces keep that value but are still
    // rasterised, so they take up space and block.
    std::vector<unsigned char> areas(triCount, RC_NULL_AREA);
    std::vector<TriangleBounds> bounds(triCount);
    for (int t = 0; t < triCount; ++t) {
        const Vector3& a = geometry.vertices[geometry.triangles[3 * t]];
        const Vector3& b = geometry.vertices[geometry.triangles[3 * t + 1]];
        const Vector3& c = geometry.vertices[geometry.triangles[3 * t + 2]];
        bounds[t] = {std::min({a.x, b.x, c.x}), std::max({a.x, b.x, c.x}),
                     std::min({a.z, b.z, c.z}), std::max({a.z, b.z, c.z})};
        // The bounds are stored before this test because obstacles need them for the tile overlap
        // as well.
        if (geometry.areas[t] != NavGeometry::Area::Walkable) continue;
        const Vector3 n = glm::cross(b - a, c - a);
        const float len = glm::length(n);
        // For a unit normal, |y| is the cosine of the slope: with a 45 degree limit, a 30 degree
        // face has 0.87 against 0.71 and passes. The length test keeps zero-area triangles from
        // dividing by zero.
        if (len > 0 && std::abs(n.y) / len >= walkableCos) areas[t] = RC_WALKABLE_AREA;
    }

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Rounding goes against the agent each time, so the grid never promises more room or reach
    // than it has. With cells of 0.25, a height of 1.8 becomes 8 cells, a climb of 0.4 becomes 1
    // and a radius of 0.35 becomes 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / s.cellSize);
    cfg.maxSimplificationError = s.maxSimplificationError;
    cfg.tileSize = s.tileSize;
    // The extra ring lets erosion see walls just outside the tile; without it, neighbouring tiles
    // would disagree along their shared edge.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;

    rcContext ctx(false);
    RunLengthLayerCodec codec;
    const float borderWorld = cfg.borderSize * cfg.cs;
    for (int ty = 0; ty < out.tilesZ; ++ty) {
        for (int tx = 0; tx < out.tilesX; ++tx) {
            // Grown by the border on x and z, so adjacent tiles overlap here. The height range is
            // that of the whole level, giving all tiles the same vertical base.
            float tmin[3] = {bmin.x + tx * tileWorld - borderWorld, bmin.y,
                             bmin.z + ty * tileWorld - borderWorld};
            float tmax[3] = {bmin.x + (tx + 1) * tileWorld + borderWorld, bmax.y,
                             bmin.z + (ty + 1) * tileWorld + borderWorld};
            RcPtr<rcHeightfield> solid(rcAllocHeightfield());
            if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, tmin, tmax,
                                               cfg.cs, cfg.ch)) {
                error = "out of memory for the heightfield of tile " + std::to_string(tx) + "," +
                        std::to_string(ty);
                return std::nullopt;
            }
            bool any = false;
            for (int t = 0; t < triCount; ++t) {
                const TriangleBounds& tb = bounds[t];
                // Strict comparisons keep a triangle that merely touches the edge of the tile.
                if (tb.maxX < tmin[0] || tb.minX > tmax[0] || tb.maxZ < tmin[2] ||
                    tb.minZ > tmax[2])
                    continue;
                // Recast reads three floats from each pointer, which relies on Vector3 storing x,
                // y and z next to each other.
                const float* v0 = &geometry.vertices[geometry.triangles[3 * t]].x;
                const float* v1 = &geometry.vertices[geometry.triangles[3 * t + 1]].x;
                const float* v2 = &geometry.vertices[geometry.triangles[3 * t + 2]].x;
                if (!rcRasterizeTriangle(&ctx, v0, v1, v2, areas[t], *solid, cfg.walkableClimb)) {
                    error = "out of memory while rasterising tile " + std::to_string(tx) + "," +
                            std::to_string(ty);
                    return std::nullopt;
                }
                any = true;
            }
            // A tile that no triangle overlaps adds no layers, leaving a gap in the grid.
            if (!any) continue;

            // The order matters: this filter can make low steps walkable again, so it has to run
            // before the ledge filter, whose result it would otherwise undo.
            rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
            rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
            rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

            RcPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
            RcPtr<rcHeightfieldLayerSet> lset(rcAllocHeightfieldLayerSet());
            // The conditions run left to right and stop at the first failure. Erosion comes before
            // the layers are built, so these already keep the agent's radius from walls.
            if (!chf || !lset ||
                !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid,
                                           *chf) ||
                !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) ||
                !rcBuildHeightfieldLayers(&ctx, *chf, cfg.borderSize, cfg.walkableHeight, *lset)) {
                error = "could not build the height layers of tile " + std::to_string(tx) + "," +
                        std::to_string(ty);
                return std::nullopt;
            }
            // Layers beyond kMaxLayersPerTile are not stored.
            const int layerCount = std::min(lset->nlayers, NavMeshData::kMaxLayersPerTile);
            for (int i = 0; i < layerCount; ++i) {
                const rcHeightfieldLayer& layer = lset->layers[i];
                dtTileCacheLayerHeader header{};
                header.magic = DT_TILECACHE_MAGIC;
                header.version = DT_TILECACHE_VERSION;
                header.tx = tx;
                // The tile cache calls its second ground axis y; it is the world's z, here and in
                // miny and maxy below.
                header.ty = ty;
                header.tlayer = i;
                std::copy(layer.bmin, layer.bmin + 3, header.bmin);
                std::copy(layer.bmax, layer.bmax + 3, header.bmax);
                // The layer leaves out the border, and Validate's limit of 255 cells keeps these
                // values within a byte.
                header.width = static_cast<unsigned char>(layer.width);
                header.height = static_cast<unsigned char>(layer.height);
                header.minx = static_cast<unsigned char>(layer.minx);
                header.maxx = static_cast<unsigned char>(layer.maxx);
                header.miny = static_cast<unsigned char>(layer.miny);
                header.maxy = static_cast<unsigned char>(layer.maxy);
                // Lowest and highest height used in the layer, in cells of cellHeight rather than
                // world units.
                header.hmin = static_cast<unsigned short>(layer.hmin);
                header.hmax = static_cast<unsigned short>(layer.hmax);
                unsigned char* data = nullptr;
                int size = 0;
                const dtStatus st = dtBuildTileCacheLayer(&codec, &header, layer.heights,
                                                          layer.areas, layer.cons, &data, &size);
                if (dtStatusFailed(st)) {
                    error = "could not pack layer " + std::to_string(i) + " of tile " +
                            std::to_string(tx) + "," + std::to_string(ty);
                    return std::nullopt;
                }
                // Copied into a vector owned by the result, so Detour's buffer can go back to its
                // own allocator at once.
                out.layers.emplace_back(data, data + size);
                dtFree(data);
            }
        }
    }
    // Single tiles may come out empty; the bake fails only when none of them produced a layer.
    if (out.layers.empty()) {
        error = "no walkable area is left after keeping agentRadius from the walls";
        return std::nullopt;
    }
    return out;
}

}  // namespace engine
