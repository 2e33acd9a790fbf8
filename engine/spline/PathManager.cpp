/*
 * Resolves a path to its live transforms and reads their world positions afresh on each call, so a
 * moved waypoint shows up in the next result.
 */
#include "engine/spline/PathManager.h"

#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"

namespace engine {

std::vector<Transform*> PathManager::GetWaypoints() const {
    std::vector<Transform*> out;
    // A list with entries wins even if all of them are destroyed: the result is then empty, not
    // the children.
    if (!waypoints.empty()) {
        for (const auto& w : waypoints)
            if (w) out.push_back(w.Get());
        return out;
    }
    Transform* t = GetTransform();
    if (!t) return out;
    for (int i = 0; i < t->ChildCount(); ++i) out.push_back(t->GetChild(i));
    return out;
}

std::vector<Vector3> PathManager::GetPathPoints() const {
    std::vector<Vector3> out;
    for (Transform* t : GetWaypoints()) out.push_back(t->Position());
    return out;
}

void PathManager::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("waypoints", waypoints);
}

TIPTOE_COMPONENT(PathManager);

}  // namespace engine
