#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Mesh.h"

namespace engine {

class Material;

// Draws the mesh of the MeshFilter on its object, sub-mesh i with material i. The shared
// materials are usually assets that many renderers name; materials() gives this renderer its
// own copies (made on first access) so that changing them never touches the shared asset.
class MeshRenderer : public Behaviour {
public:
    // The first shared material, or none.
    std::shared_ptr<Material> sharedMaterial() const;
    // This renderer's own materials: on first access (and for entries replaced since) every
    // shared material is replaced in `sharedMaterials` by a copy owned by this renderer.
    const std::vector<std::shared_ptr<Material>>& materials();
    std::shared_ptr<Material> material();
    // Puts these materials on the renderer as its own (no further copy is made of them).
    void SetMaterials(std::vector<std::shared_ptr<Material>> list);
    // Shares these materials; a later materials() copies them again.
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> list);

    // World-space box around the drawn mesh (empty at the object's position without a mesh).
    Bounds WorldBounds() const;

    void Reflect(FieldVisitor& v) override;

    std::vector<std::shared_ptr<Material>> sharedMaterials;
    bool castShadows = true;
    bool receiveShadows = true;

private:
    bool OwnsMaterial(const Material* m) const;
    std::vector<std::shared_ptr<Material>> instances_;  // copies this renderer made or was given
};

}  // namespace engine
