#pragma once

// A patrol path: an ordered list of waypoint transforms. The `waypoints` list when it is set,
// otherwise the container's children in sibling order.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class PathManager : public Behaviour {
public:
    std::vector<Ref<Transform>> waypoints;

    // The live waypoint transforms (destroyed entries of the list are left out).
    std::vector<Transform*> GetWaypoints() const;
    int Count() const { return static_cast<int>(GetWaypoints().size()); }
    // World positions of the waypoints, in path order.
    std::vector<Vector3> GetPathPoints() const;

    void Reflect(FieldVisitor& visitor) override;
};

}  // namespace engine
