#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"

namespace engine {

// A hole in the navmesh around an object (a crate, a dropped bag) while the component is
// enabled on an active object. The hole is the shape grown by the baked agent radius, so agent
// centres keep that distance like they do from walls. It follows the object when the object
// has moved more than updateDistance (the tile cache cannot move an obstacle, so it is removed
// and added again); tiles are rebuilt over the next frames, a few per frame.
class NavMeshCut : public Behaviour {
public:
    enum class Shape { Box, Cylinder };

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    Shape shape = Shape::Box;
    Vector3 center{0, 0, 0};  // local to the transform
    Vector3 size{1, 1, 1};    // box, in local units (scaled by the transform)
    float radius = 0.5f;      // cylinder
    float height = 1.0f;      // cylinder
    float updateDistance = 0.1f;
};

}  // namespace engine

TIPTOE_ENUM(engine::NavMeshCut::Shape, {"Box", 0}, {"Cylinder", 1})
