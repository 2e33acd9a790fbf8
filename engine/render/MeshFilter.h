#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Mesh.h"

namespace engine {

// Holds the mesh that the MeshRenderer on the same object draws. The mesh may be shared
// (a primitive asset) or owned and rewritten every frame (a guard's view cone).
class MeshFilter : public Component {
public:
    void Reflect(FieldVisitor& v) override;

    std::shared_ptr<Mesh> mesh;
};

}  // namespace engine
