#pragma once

// The scene's path-finding system: the level's navmesh, the tile cache that cuts holes in it
// for NavMeshCut obstacles, a query object and the crowd that moves every NavAgent.
//
// Frame order: everything moves in Animate (phase 6, after Update and routines, before the
// animators sample and before LateUpdate), at priority -100 so that animators of this frame see
// the agents' new positions and velocities. Per frame:
//   1. cuts: obstacles are added, moved (removed and added) or removed as their components
//      change; requests the tile cache refuses (its queue holds 64) are retried next frame;
//   2. the tile cache rebuilds up to tileUpdatesPerFrame tiles (one per call);
//   3. agents: teleports are re-placed, parameters and destinations handed to the crowd;
//   4. the crowd steps by the scaled frame time (nothing moves while paused);
//   5. agents write their positions and turns to their transforms and check their arrival.
//
// Bad navigation data (not Base64, not ours, damaged) is one error line naming the level and
// the field; the level then runs without navigation: agents stay where they are.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Subsystem.h"
#include "engine/nav/NavMeshData.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtTileCache;
class dtCrowd;

namespace engine {

class NavAgent;
class NavMeshCut;
class RunLengthLayerCodec;
class NavPolyFlags;
struct NavTileAlloc;

class NavMeshWorld : public Subsystem {
public:
    explicit NavMeshWorld(Runtime& runtime);
    ~NavMeshWorld() override;

    int Priority() const override { return -100; }

    // Replaces the current navigation with the level's. Empty text means a level without
    // navigation (no error). Returns false, after one error line naming the level, when the
    // text or bytes are not navigation data of ours.
    bool LoadFromBase64(std::string_view text, const std::string& levelName);
    bool LoadFromBytes(const std::vector<std::uint8_t>& bytes, const std::string& levelName);
    bool Load(const NavMeshData& data, const std::string& levelName);
    // Drops the navmesh; agents and cuts stay registered and join the next one.
    void Unload();
    bool IsLoaded() const { return navMesh_ != nullptr; }
    const std::string& LevelName() const { return levelName_; }

    // True when no obstacle request or tile rebuild is waiting.
    bool IsUpToDate() const { return upToDate_; }
    // Rebuilds until up to date (at load, and for tools); bounded, returns IsUpToDate().
    bool FinishTileUpdates();

    // The nearest point of the navmesh within `halfExtents` of `point`.
    bool SamplePosition(const Vector3& point, const Vector3& halfExtents, Vector3& onMesh) const;
    // Corner points of the shortest path from `from` to `to` (empty when there is none). The
    // last point is the nearest reachable point to `to` when `to` cannot be reached.
    std::vector<Vector3> FindPath(const Vector3& from, const Vector3& to) const;
    int TileCount() const;     // navmesh tiles holding polygons
    int PolygonCount() const;  // over all tiles

    const dtNavMesh* GetNavMesh() const { return navMesh_; }
    const dtNavMeshQuery* GetQuery() const { return query_; }
    dtCrowd* GetCrowd() const { return crowd_; }
    const NavMeshData* Data() const { return IsLoaded() ? &data_ : nullptr; }

    // Settings; read when a navmesh loads (the first three) or every frame (the last).
    int maxAgents = 128;
    int maxObstacles = 256;
    float maxAgentRadius = 1.0f;
    int tileUpdatesPerFrame = 4;

    // Called by the components from OnEnable / OnDisable.
    void Register(NavAgent* agent);
    void Unregister(NavAgent* agent);
    void Register(NavMeshCut* cut);
    void Unregister(NavMeshCut* cut);
    bool HasObstacle(const NavMeshCut* cut) const;

    void Animate(float dt) override;
    void OnSceneUnloading() override { Unload(); }

private:
    struct CutShape {
        bool cylinder = false;
        Vector3 center{0};
        Vector3 halfExtents{0};  // cylinder: radius in x and z
        float yaw = 0;           // radians
    };
    struct CutSlot {
        NavMeshCut* cut = nullptr;
        std::uint32_t obstacle = 0;  // dtObstacleRef; 0 while none is in the tile cache
        CutShape shape;
        bool reportedFull = false;
    };

    void Fail(const std::string& levelName, const std::string& problem);
    void SyncCuts();
    CutShape ShapeOf(const NavMeshCut& cut) const;
    bool AddObstacle(CutSlot& slot);
    void UpdateTiles(int maxCalls);

    std::unique_ptr<NavTileAlloc> alloc_;
    std::unique_ptr<RunLengthLayerCodec> codec_;
    std::unique_ptr<NavPolyFlags> flags_;
    dtNavMesh* navMesh_ = nullptr;
    dtTileCache* tileCache_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    dtCrowd* crowd_ = nullptr;
    NavMeshData data_;
    std::string levelName_;
    bool upToDate_ = true;
    std::vector<NavAgent*> agents_;
    std::vector<CutSlot> cuts_;
    std::vector<std::uint32_t> pendingRemovals_;
};

}  // namespace engine
