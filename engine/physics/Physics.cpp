/*
 * Forwards each call to the physics world of whichever runtime is current at that moment, so no
 * world pointer outlives a change of runtime. Without a current runtime the queries report no hit
 * or an empty list, and the setters and the sync do nothing. Argument checks and the queries
 * themselves are left to PhysicsWorld.
 */
#include "engine/physics/Physics.h"

#include "engine/core/Runtime.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {
// Get returns a reference, so null here means exactly one thing: no runtime is current.
PhysicsWorld* World() {
    Runtime* rt = Runtime::Current();
    return rt ? &rt->Get<PhysicsWorld>() : nullptr;
}
}  // namespace

// On a miss `hit` keeps whatever it held before, so read it only after a true result.
bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance, int layerMask, bool hitTriggers) {
    PhysicsWorld* w = World();
    return w && w->Raycast(origin, direction, &hit, maxDistance, layerMask, hitTriggers);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                      int layerMask, bool hitTriggers) {
    PhysicsWorld* w = World();
    // The null hit pointer asks for the yes or no alone; the world then skips filling in a hit.
    return w && w->Raycast(origin, direction, nullptr, maxDistance, layerMask, hitTriggers);
}

int Physics::RaycastFan(const Vector3& origin, std::span<const Vector3> directions,
                        std::span<RaycastHit> hits, float maxDistance, int layerMask,
                        bool hitTriggers) {
    PhysicsWorld* w = World();
    if (!w) {
        // Callers read hits[i] without looking at the count, so old results must go here too.
        // Stopping at the shorter span keeps the writes in bounds: 5 directions with 3 hits clear
        // 3.
        for (size_t i = 0; i < directions.size() && i < hits.size(); ++i) hits[i] = RaycastHit{};
        return 0;
    }
    return w->RaycastFan(origin, directions, hits, maxDistance, layerMask, hitTriggers);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction,
                                            float maxDistance, int layerMask, bool hitTriggers) {
    PhysicsWorld* w = World();
    return w ? w->RaycastAll(origin, direction, maxDistance, layerMask, hitTriggers)
             : std::vector<RaycastHit>{};
}

bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                         RaycastHit& hit, float maxDistance, int layerMask, bool hitTriggers) {
    PhysicsWorld* w = World();
    return w && w->SphereCast(origin, radius, direction, hit, maxDistance, layerMask, hitTriggers);
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& center, float radius, int layerMask,
                                              bool hitTriggers, bool (*skip)(const Collider&)) {
    PhysicsWorld* w = World();
    return w ? w->OverlapSphere(center, radius, layerMask, hitTriggers, skip)
             : std::vector<Collider*>{};
}

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    if (PhysicsWorld* w = World()) w->IgnoreLayerCollision(layerA, layerB, ignore);
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
    PhysicsWorld* w = World();
    return w && w->GetIgnoreLayerCollision(layerA, layerB);
}

void Physics::SyncTransforms() {
    if (PhysicsWorld* w = World()) w->SyncTransforms();
}

}  // namespace engine
