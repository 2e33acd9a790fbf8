/*
 * Finds the yaw for the start of a patrol: FacingOnPath gets the points from a path object or its
 * manager, and StartYaw measures the first step between them.
 */
#include "tools/editor/PatrolFacing.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/spline/PathManager.h"
#include "engine/spline/splineMove.h"

namespace editor {

std::optional<float> StartYaw(const std::vector<engine::Vector3>& points, int startPoint,
                              bool reverse) {
    const int next = reverse ? startPoint - 1 : startPoint + 1;
    const int count = static_cast<int>(points.size());
    // Checks both ends: going in reverse from point 0 makes `next` -1, which gives none.
    if (startPoint < 0 || startPoint >= count || next < 0 || next >= count) return std::nullopt;
    const engine::Vector3 d =
        points[static_cast<size_t>(next)] - points[static_cast<size_t>(startPoint)];
    // Points straight above each other have no direction on the ground, and atan2 would still
    // return an angle.
    if (std::hypot(d.x, d.z) < 1e-4f) return std::nullopt;
    // With x first, 0 degrees is along +z and 90 along +x.
    return glm::degrees(std::atan2(d.x, d.z));
}

std::optional<float> FacingOnPath(const engine::Component& component, const engine::Object* path) {
    const auto* mover = dynamic_cast<const engine::splineMove*>(&component);
    if (!mover || !path) return std::nullopt;
    const auto* manager = dynamic_cast<const engine::PathManager*>(path);
    if (const auto* object = dynamic_cast<const engine::SceneObject*>(path))
        manager = object->GetComponent<engine::PathManager>();
    if (!manager) return std::nullopt;
    return StartYaw(manager->GetPathPoints(), mover->startPoint, mover->reverse);
}

}  // namespace editor
