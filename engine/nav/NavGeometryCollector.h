#pragma once

#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavMeshBaker.h"

namespace engine {

class SceneObject;

// Gathers the baker's input from a level: the solid, static colliders (no rigid body on their
// object or above it) of active objects, floor or obstacle by their layer (see
// NavBakeSettings). Triggers, character controllers and everything that moves are left out;
// moving things cut the navmesh at run time with NavMeshCut instead.
class NavGeometryCollector {
public:
    static NavGeometry Collect(SceneObject& root, const NavBakeSettings& settings);
};

}  // namespace engine
