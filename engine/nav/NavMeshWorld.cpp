/*
 * Keeps the running navmesh of a level: Load turns baked layers into a Detour tile cache, navmesh,
 * query and crowd, and Unload takes them down again. Agents and cuts register independently of
 * loading; their lists survive an Unload and are attached again by the next Load. Each Animate
 * first turns changes of the cuts into obstacle requests, then rebuilds a few tiles, then steps
 * the crowd. upToDate_ links these steps: whatever queues a request clears it, and UpdateTiles
 * sets it once the tile cache has nothing left to do.
 */
#include "engine/nav/NavMeshWorld.h"

#include <algorithm>
#include <cmath>

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/nav/Base64.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavMeshCut.h"
#include "engine/nav/TileCacheCodec.h"

namespace engine {

// The tile cache's default allocator, unchanged. Load passes it on as a raw pointer, so alloc_ has
// to outlive tileCache_.
struct NavTileAlloc : dtTileCacheAlloc {};

namespace {
// Smallest power of two that is at least v: 5 gives 8, 8 stays 8, and 0 or less gives 1.
int NextPow2(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}
// Exact for powers of two (8 gives 3), which is what NextPow2 supplies; other values round up.
int Log2(int pow2) {
    int bits = 0;
    while ((1 << bits) < pow2) ++bits;
    return bits;
}
constexpr int kQueryNodes = 2048;
// Limits both the polygons and the corners of a path in FindPath, whose buffers live on the stack.
// A longer route is cut off there.
constexpr int kMaxPathPolys = 256;
}  // namespace

NavMeshWorld::NavMeshWorld(Runtime& runtime)
    : Subsystem(runtime),
      alloc_(std::make_unique<NavTileAlloc>()),
      codec_(std::make_unique<RunLengthLayerCodec>()),
      flags_(std::make_unique<NavPolyFlags>()) {}

NavMeshWorld::~NavMeshWorld() {
    // Components that are still registered outlive the world only in a runtime's teardown.
    for (NavAgent* a : agents_) a->crowdIndex_ = -1;
    // Runs before the members are destroyed, so the tile cache goes while the allocator, codec and
    // flags it points to still exist.
    Unload();
}

// Only logs. The callers return false and see to it that no half-built navmesh stays behind.
void NavMeshWorld::Fail(const std::string& levelName, const std::string& problem) {
    Log::Error("Level '" + levelName + "': field bytes: " + problem +
               "; the level runs without navigation");
}

// Empty text counts as success: a level without navigation is valid and just leaves nothing
// loaded. The old navmesh is dropped first, so a failed load does not leave the previous level's
// mesh in use.
bool NavMeshWorld::LoadFromBase64(std::string_view text, const std::string& levelName) {
    Unload();
    levelName_ = levelName;
    if (text.empty()) return true;
    auto bytes = Base64::Decode(text);
    if (!bytes) {
        Fail(levelName, "not valid Base64 text");
        return false;
    }
    return LoadFromBytes(*bytes, levelName);
}

bool NavMeshWorld::LoadFromBytes(const std::vector<std::uint8_t>& bytes,
                                 const std::string& levelName) {
    Unload();
    levelName_ = levelName;
    if (bytes.empty()) return true;
    std::string error;
    auto data = NavMeshData::Parse(bytes, error);
    if (!data) {
        Fail(levelName, error);
        return false;
    }
    return Load(*data, levelName);
}

// `data` must not refer to data_, because Unload clears data_ before the copy is taken. Each
// failure after that ends in Unload, so the four Detour pointers are either all set up or all
// null.
bool NavMeshWorld::Load(const NavMeshData& data, const std::string& levelName) {
    Unload();
    levelName_ = levelName;
    data_ = data;

    const int layerCount = static_cast<int>(data_.layers.size());
    // Each layer takes a tile slot of its own, and the count is a power of two so that it fills
    // whole bits. With 100 layers there are 128 slots and 7 tile bits, which leaves min(16, 22 -
    // 7) = 15 polygon bits.
    const int maxTiles = NextPow2(std::max(1, layerCount));
    const int tileBits = Log2(maxTiles);
    // Polygon references are 32 bits: salt (at least 10), tile and polygon bits share the rest.
    const int polyBits = std::min(16, 22 - tileBits);
    // Reached above 65536 layers, when the tile index needs 17 bits and only 5 would remain for
    // polygons.
    if (polyBits < 6) {
        Fail(levelName, "too many tile layers (" + std::to_string(layerCount) + ")");
        Unload();
        return false;
    }

    dtNavMeshParams np{};
    np.orig[0] = data_.origin.x;
    np.orig[1] = data_.origin.y;
    np.orig[2] = data_.origin.z;
    np.tileWidth = np.tileHeight = data_.TileWorldSize();
    np.maxTiles = maxTiles;
    // A limit per tile, not for the whole mesh.
    np.maxPolys = 1 << polyBits;

    dtTileCacheParams tp{};
    tp.orig[0] = data_.origin.x;
    tp.orig[1] = data_.origin.y;
    tp.orig[2] = data_.origin.z;
    tp.cs = data_.cellSize;
    tp.ch = data_.cellHeight;
    tp.width = tp.height = data_.tileSize;
    tp.walkableHeight = data_.agentHeight;
    tp.walkableRadius = data_.agentRadius;
    tp.walkableClimb = data_.agentMaxClimb;
    tp.maxSimplificationError = data_.maxSimplificationError;
    tp.maxTiles = maxTiles;
    tp.maxObstacles = std::max(1, maxObstacles);

    navMesh_ = dtAllocNavMesh();
    tileCache_ = dtAllocTileCache();
    query_ = dtAllocNavMeshQuery();
    crowd_ = dtAllocCrowd();
    if (!navMesh_ || !tileCache_ || !query_ || !crowd_ || dtStatusFailed(navMesh_->init(&np)) ||
        dtStatusFailed(tileCache_->init(&tp, alloc_.get(), codec_.get(), flags_.get()))) {
        Fail(levelName, "could not set up the navmesh");
        Unload();
        return false;
    }
    for (int i = 0; i < layerCount; ++i) {
        const auto& layer = data_.layers[i];
        // The tile cache takes ownership and releases the bytes with dtFree, so they must come
        // from dtAlloc and cannot be the vector's own memory.
        auto* copy = static_cast<unsigned char*>(dtAlloc(layer.size(), DT_ALLOC_PERM));
        if (!copy) {
            Fail(levelName, "out of memory");
            Unload();
            return false;
        }
        std::copy(layer.begin(), layer.end(), copy);
        const dtStatus st = tileCache_->addTile(copy, static_cast<int>(layer.size()),
                                                DT_COMPRESSEDTILE_FREE_DATA, nullptr);
        if (dtStatusFailed(st)) {
            // A refused tile was not taken over, so the copy is still ours to free.
            dtFree(copy);
            Fail(levelName, "tile layer " + std::to_string(i) + " is refused");
            Unload();
            return false;
        }
    }
    // Builds each grid position with all layers stacked there, hence after every layer has been
    // added. ty counts along z.
    for (int ty = 0; ty < data_.tilesZ; ++ty) {
        for (int tx = 0; tx < data_.tilesX; ++tx) {
            if (dtStatusFailed(tileCache_->buildNavMeshTilesAt(tx, ty, navMesh_))) {
                Fail(levelName,
                     "tile " + std::to_string(tx) + "," + std::to_string(ty) + " does not build");
                Unload();
                return false;
            }
        }
    }
    if (dtStatusFailed(query_->init(navMesh_, kQueryNodes)) ||
        !crowd_->init(std::max(1, maxAgents), maxAgentRadius, navMesh_)) {
        Fail(levelName, "could not set up path finding");
        Unload();
        return false;
    }
    // Same include flag as in SamplePosition and FindPath, so agents using this filter walk where
    // those queries find ground.
    crowd_->getEditableFilter(0)->setIncludeFlags(NavPolyFlags::kWalkable);
    // Avoidance samples 5 directions, 2 rings, refined twice: guards pass each other smoothly
    // at a third of the cost of the crowd's default refinement (5 levels).
    dtObstacleAvoidanceParams avoid = *crowd_->getObstacleAvoidanceParams(0);
    avoid.velBias = 0.5f;
    avoid.adaptiveDivs = 5;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 2;
    crowd_->setObstacleAvoidanceParams(0, &avoid);

    // SyncCuts clears the flag again if a cut adds an obstacle, and FinishTileUpdates then works
    // until the holes are in the mesh. Agents join last, so that they are placed on a mesh that
    // already has the holes.
    upToDate_ = true;
    SyncCuts();
    FinishTileUpdates();
    for (NavAgent* a : agents_) a->JoinCrowd(*this);
    return true;
}

// Resets the handles into Detour but keeps the registrations. Also fine with nothing loaded, since
// Detour's free functions accept null. Crowd and query hold pointers to the navmesh, so they go
// before it.
void NavMeshWorld::Unload() {
    for (NavAgent* a : agents_) {
        a->crowdIndex_ = -1;
        a->velocity_ = Vector3(0);
    }
    for (CutSlot& c : cuts_) c.obstacle = 0;
    pendingRemovals_.clear();
    dtFreeCrowd(crowd_);
    dtFreeNavMeshQuery(query_);
    dtFreeTileCache(tileCache_);
    dtFreeNavMesh(navMesh_);
    crowd_ = nullptr;
    query_ = nullptr;
    tileCache_ = nullptr;
    navMesh_ = nullptr;
    data_ = NavMeshData{};
    upToDate_ = true;
}

// Blocks until the holes are complete, for callers that cannot wait for later frames. False means
// the bound was hit with work left; no navmesh counts as finished.
bool NavMeshWorld::FinishTileUpdates() {
    if (!tileCache_) return true;
    // Each call rebuilds one tile; every obstacle touches at most a few, so this bound is only
    // reached when something keeps failing.
    const int bound = 4 * static_cast<int>(data_.layers.size() + cuts_.size()) + 64;
    // With 10 layers and 2 cuts the bound is 4 * 12 + 64 = 112 calls. SyncCuts runs in each round
    // because the request queue can fill up, and the update after it makes room for the rest.
    for (int i = 0; i < bound && !upToDate_; ++i) {
        SyncCuts();
        UpdateTiles(1);
    }
    return upToDate_;
}

// Stops early when all is done or a call fails; what remains is left for the next call through
// upToDate_.
void NavMeshWorld::UpdateTiles(int maxCalls) {
    if (!tileCache_) return;
    for (int i = 0; i < maxCalls; ++i) {
        bool done = false;
        const dtStatus st = tileCache_->update(0, navMesh_, &done);
        upToDate_ = done;
        if (done || dtStatusFailed(st)) break;
    }
}

// Finds the nearest walkable point within the box around `point`. onMesh is written only on
// success. Passing &point.x relies on Vector3 storing x, y and z next to each other as floats.
bool NavMeshWorld::SamplePosition(const Vector3& point, const Vector3& halfExtents,
                                  Vector3& onMesh) const {
    if (!query_) return false;
    dtQueryFilter filter;
    filter.setIncludeFlags(NavPolyFlags::kWalkable);
    dtPolyRef ref = 0;
    float nearest[3];
    // Finding nothing is a success with a zero reference for Detour, hence the second test.
    if (dtStatusFailed(query_->findNearestPoly(&point.x, &halfExtents.x, &filter, &ref, nearest)) ||
        !ref)
        return false;
    // The query takes every polygon whose bounds overlap the box; the nearest point of one of
    // them can still lie outside the box (an L-shaped polygon round a hole).
    for (int i = 0; i < 3; ++i)
        if (std::abs(nearest[i] - (&point.x)[i]) > (&halfExtents.x)[i] + 1e-4f) return false;
    onMesh = {nearest[0], nearest[1], nearest[2]};
    return true;
}

// Finds the polygons from start to end, then pulls a straight line of corners through them. Empty
// when nothing is loaded, or when either end has no walkable polygon in the search box, 2 to each
// side and 4 up and down. An unreachable goal gives a path to the closest place found, so the last
// point can differ from `to`.
std::vector<Vector3> NavMeshWorld::FindPath(const Vector3& from, const Vector3& to) const {
    std::vector<Vector3> out;
    if (!query_) return out;
    dtQueryFilter filter;
    filter.setIncludeFlags(NavPolyFlags::kWalkable);
    const float ext[3] = {2, 4, 2};
    dtPolyRef startRef = 0, endRef = 0;
    float start[3], end[3];
    // The statuses are not needed: a failed search leaves the reference at 0, which is tested
    // below.
    query_->findNearestPoly(&from.x, ext, &filter, &startRef, start);
    query_->findNearestPoly(&to.x, ext, &filter, &endRef, end);
    if (!startRef || !endRef) return out;
    dtPolyRef path[kMaxPathPolys];
    int count = 0;
    if (dtStatusFailed(
            query_->findPath(startRef, endRef, start, end, &filter, path, &count, kMaxPathPolys)) ||
        count == 0)
        return out;
    float target[3] = {end[0], end[1], end[2]};
    if (path[count - 1] != endRef)  // partial: end at the closest point of the last polygon
        query_->closestPointOnPoly(path[count - 1], end, target, nullptr);
    float straight[kMaxPathPolys * 3];
    int n = 0;
    query_->findStraightPath(start, target, path, count, straight, nullptr, nullptr, &n,
                             kMaxPathPolys);
    for (int i = 0; i < n; ++i)
        out.emplace_back(straight[3 * i], straight[3 * i + 1], straight[3 * i + 2]);
    return out;
}

// Counts layers with polygons, so two floors above each other at one grid position count as two. A
// tile that cuts have emptied is not counted.
int NavMeshWorld::TileCount() const {
    if (!navMesh_) return 0;
    // The const pointer picks Detour's public getTile; the non-const overload is private.
    const dtNavMesh* mesh = navMesh_;
    int n = 0;
    for (int i = 0; i < mesh->getMaxTiles(); ++i) {
        const dtMeshTile* t = mesh->getTile(i);
        if (t && t->header && t->header->polyCount > 0) ++n;
    }
    return n;
}

int NavMeshWorld::PolygonCount() const {
    if (!navMesh_) return 0;
    const dtNavMesh* mesh = navMesh_;
    int n = 0;
    for (int i = 0; i < mesh->getMaxTiles(); ++i) {
        const dtMeshTile* t = mesh->getTile(i);
        if (t && t->header) n += t->header->polyCount;
    }
    return n;
}

// Keeps a plain pointer, so the agent has to unregister before it is destroyed. Before a load it
// just waits in the list, and Load lets it join.
void NavMeshWorld::Register(NavAgent* agent) {
    if (std::find(agents_.begin(), agents_.end(), agent) != agents_.end()) return;
    agents_.push_back(agent);
    if (IsLoaded()) agent->JoinCrowd(*this);
}

void NavMeshWorld::Unregister(NavAgent* agent) {
    auto it = std::find(agents_.begin(), agents_.end(), agent);
    if (it == agents_.end()) return;
    // Leaves the crowd while still listed; an agent that was never registered does not get here.
    agent->LeaveCrowd(*this);
    agents_.erase(it);
}

// A second registration is ignored, as two slots would stamp two obstacles for one cut.
void NavMeshWorld::Register(NavMeshCut* cut) {
    for (const CutSlot& c : cuts_)
        if (c.cut == cut) return;
    CutSlot slot;
    slot.cut = cut;
    cuts_.push_back(slot);
    // The obstacle is added in the next SyncCuts, from the transform as it is by then.
}

// The slot is erased at once, but the obstacle's removal is only a request. If it is not accepted,
// the reference moves to pendingRemovals_, since no slot remembers it any longer.
void NavMeshWorld::Unregister(NavMeshCut* cut) {
    auto it =
        std::find_if(cuts_.begin(), cuts_.end(), [cut](const CutSlot& c) { return c.cut == cut; });
    if (it == cuts_.end()) return;
    if (it->obstacle && tileCache_) {
        if (dtStatusFailed(tileCache_->removeObstacle(it->obstacle)))
            pendingRemovals_.push_back(it->obstacle);  // the request queue is full: retry
        upToDate_ = false;
    }
    cuts_.erase(it);
}

// True from the moment the request is accepted, which can be before the tiles are rebuilt. False
// while the cut waits for room in the queue or overlaps no tile.
bool NavMeshWorld::HasObstacle(const NavMeshCut* cut) const {
    for (const CutSlot& c : cuts_)
        if (c.cut == cut) return c.obstacle != 0;
    return false;
}

// Gives the world-space shape from the transform as it is now, grown sideways by the agent radius.
// Only yaw is kept of the rotation, because obstacles stand upright; a tilted object is cut as if
// it were level.
NavMeshWorld::CutShape NavMeshWorld::ShapeOf(const NavMeshCut& cut) const {
    const Transform* t = cut.GetTransform();
    // A mirrored object has a negative scale, which would turn the extents inside out.
    const Vector3 scale = glm::abs(t->LossyScale());
    const float grow = data_.agentRadius;
    CutShape s;
    s.center = t->TransformPoint(cut.center);
    const Vector3 forward = t->Forward();
    // Zero when facing +z and a quarter turn when facing +x.
    s.yaw = std::atan2(forward.x, forward.z);
    if (cut.shape == NavMeshCut::Shape::Cylinder) {
        s.cylinder = true;
        // A cylinder stays round, so the larger horizontal scale counts: radius 0.5 with scales 2
        // and 1 and an agent radius of 0.35 gives 0.5 * 2 + 0.35 = 1.35.
        const float r = std::abs(cut.radius) * std::max(scale.x, scale.z) + grow;
        s.halfExtents = {r, std::abs(cut.height) * scale.y * 0.5f, r};
    } else {
        s.halfExtents = glm::abs(cut.size) * scale * 0.5f + Vector3(grow, 0, grow);
    }
    // Reach down to the floor under a shape that rests on it: the walkable surface is stored
    // up to a cell above the true floor, and an object may float by a few centimetres.
    const float reach = std::max(data_.agentMaxClimb, 2 * data_.cellHeight);
    // Half the reach goes into the centre and half into the extent, so the top stays and only the
    // bottom drops. With a climb of 0.3 and cells of 0.05 the reach is 0.3, made of 0.15 and 0.15.
    s.center.y -= reach * 0.5f;
    s.halfExtents.y += reach * 0.5f;
    return s;
}

// Requests an obstacle for slot.shape, which the caller has to set first. A true result does not
// mean there is one; slot.obstacle tells.
bool NavMeshWorld::AddObstacle(CutSlot& slot) {
    const CutShape& s = slot.shape;
    // An obstacle that overlaps no tile would never be processed and would keep its slot.
    const float bmin[3] = {s.center.x - std::max(s.halfExtents.x, s.halfExtents.z) * 1.5f,
                           s.center.y - s.halfExtents.y,
                           s.center.z - std::max(s.halfExtents.x, s.halfExtents.z) * 1.5f};
    // The corner of a turned box lies at most 1.414 times its longer half extent from the centre,
    // so 1.5 covers every yaw without computing the rotation.
    const float bmax[3] = {s.center.x + std::max(s.halfExtents.x, s.halfExtents.z) * 1.5f,
                           s.center.y + s.halfExtents.y,
                           s.center.z + std::max(s.halfExtents.x, s.halfExtents.z) * 1.5f};
    // Only whether there is a tile matters, so a small buffer will do even for a large shape.
    dtCompressedTileRef touched[8];
    int touchedCount = 0;
    tileCache_->queryTiles(bmin, bmax, touched, &touchedCount, 8);
    if (touchedCount == 0) return true;  // nothing to cut; tried again when the object moves

    dtObstacleRef ref = 0;
    dtStatus st;
    if (s.cylinder) {
        // Detour takes a cylinder by its bottom and full height, but a box by its centre and half
        // extents.
        const float bottom[3] = {s.center.x, s.center.y - s.halfExtents.y, s.center.z};
        st = tileCache_->addObstacle(bottom, s.halfExtents.x, 2 * s.halfExtents.y, &ref);
    } else {
        st = tileCache_->addBoxObstacle(&s.center.x, &s.halfExtents.x, s.yaw, &ref);
    }
    if (dtStatusFailed(st)) {
        if (dtStatusDetail(st, DT_BUFFER_TOO_SMALL)) return false;  // queue full: next frame
        if (!slot.reportedFull) {
            Log::Error("NavMeshCut on '" + slot.cut->GetSceneObject()->GetName() +
                       "': no room for another obstacle (maxObstacles = " +
                       std::to_string(maxObstacles) + ")");
            slot.reportedFull = true;
        }
        return false;
    }
    slot.obstacle = ref;
    upToDate_ = false;
    return true;
}

// Brings the tile cache's obstacles in line with the cuts. It only queues requests; UpdateTiles
// carries them out. Old removals go first, so they get the queue's free places before new
// requests.
void NavMeshWorld::SyncCuts() {
    if (!tileCache_) return;
    for (auto it = pendingRemovals_.begin(); it != pendingRemovals_.end();) {
        const dtStatus st = tileCache_->removeObstacle(*it);
        // Only a full queue is worth another try. With any other failure the reference is of no
        // more use and is dropped.
        if (dtStatusFailed(st) && dtStatusDetail(st, DT_BUFFER_TOO_SMALL)) {
            ++it;
        } else {
            it = pendingRemovals_.erase(it);
            upToDate_ = false;
        }
    }
    for (CutSlot& slot : cuts_) {
        const CutShape now = ShapeOf(*slot.cut);
        if (slot.obstacle) {
            // Measured from the shape last requested, not from the last frame, so slow movement
            // adds up: at 0.04 per frame and a distance of 0.1 the third frame, at 0.12, triggers
            // the move.
            const float moved = glm::length(now.center - slot.shape.center);
            const bool resized = glm::length(now.halfExtents - slot.shape.halfExtents) > 1e-3f;
            const bool turned = !now.cylinder && std::abs(now.yaw - slot.shape.yaw) > 0.02f;
            if (moved <= slot.cut->updateDistance && !resized && !turned) continue;
            const dtStatus st = tileCache_->removeObstacle(slot.obstacle);
            // The old obstacle and its shape both stay, so the same difference is found again on
            // the next call.
            if (dtStatusFailed(st) && dtStatusDetail(st, DT_BUFFER_TOO_SMALL)) continue;
            slot.obstacle = 0;
            upToDate_ = false;
        } else if (slot.reportedFull) {
            continue;
        }
        // Stored only when a new obstacle is requested, as it is the reference for the comparison
        // above. A cut without an obstacle comes here on each call, so one that moves onto the
        // mesh is picked up.
        slot.shape = now;
        AddObstacle(slot);
    }
}

// One frame of navigation. Tiles are updated before the crowd steps, so agents already move on
// this frame's mesh. Without a navmesh the agents' velocities are zeroed, so none keeps an old
// one.
void NavMeshWorld::Animate(float dt) {
    if (!IsLoaded()) {
        for (NavAgent* a : agents_) a->velocity_ = Vector3(0);
        return;
    }
    SyncCuts();
    // At least one call per frame even if the setting is zero or negative, or pending holes would
    // never appear.
    if (!upToDate_) UpdateTiles(std::max(1, tileUpdatesPerFrame));
    // A copy: an agent's callbacks cannot run here, but its list may not change under us.
    const std::vector<NavAgent*> agents = agents_;
    for (NavAgent* a : agents) a->BeforeCrowdStep(*this, dt);
    // A paused frame skips the crowd, which would divide by dt, but the agents still get both of
    // their callbacks.
    if (dt > 0) crowd_->update(dt, nullptr);
    for (NavAgent* a : agents) a->AfterCrowdStep(*this, dt);
}

}  // namespace engine
