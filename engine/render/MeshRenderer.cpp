/*
 * Keeps a renderer's material list, either shared or its own, and computes its world box. The list
 * handed out is `sharedMaterials` itself; `instances_` only remembers which entries belong to this
 * renderer. Setting a list as owned fills `instances_` and setting it as shared empties it, which
 * decides what the next materials() call clones.
 */
#include "engine/render/MeshRenderer.h"

#include <algorithm>

#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"

namespace engine {

std::shared_ptr<Material> MeshRenderer::sharedMaterial() const {
    return sharedMaterials.empty() ? nullptr : sharedMaterials.front();
}

bool MeshRenderer::OwnsMaterial(const Material* m) const {
    return std::any_of(instances_.begin(), instances_.end(),
                       [m](const auto& i) { return i.get() == m; });
}

// Each slot is cloned on its own: an asset A sitting in two slots ends up as two separate copies.
// Null slots stay null, and a call with nothing new to clone changes nothing.
const std::vector<std::shared_ptr<Material>>& MeshRenderer::materials() {
    bool changed = false;
    for (auto& m : sharedMaterials) {
        if (!m || OwnsMaterial(m.get())) continue;
        m = m->Clone();
        instances_.push_back(m);
        changed = true;
    }
    if (changed) {
        // Forget copies that are no longer on the renderer.
        std::erase_if(instances_, [this](const auto& i) {
            return std::find(sharedMaterials.begin(), sharedMaterials.end(), i) ==
                   sharedMaterials.end();
        });
    }
    return sharedMaterials;
}

std::shared_ptr<Material> MeshRenderer::material() {
    const auto& list = materials();
    return list.empty() ? nullptr : list.front();
}

void MeshRenderer::SetMaterials(std::vector<std::shared_ptr<Material>> list) {
    sharedMaterials = std::move(list);
    // The old ownership records go first, so `instances_` holds just the non-null entries of the
    // new list.
    instances_.clear();
    for (const auto& m : sharedMaterials)
        if (m) instances_.push_back(m);
}

void MeshRenderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> list) {
    sharedMaterials = std::move(list);
    instances_.clear();
}

Bounds MeshRenderer::WorldBounds() const {
    const Transform* t = GetTransform();
    const MeshFilter* filter = GetComponent<MeshFilter>();
    if (!filter || !filter->mesh || filter->mesh->vertices.empty())
        return {t->Position(), {0, 0, 0}};
    const Bounds local = filter->mesh->GetBounds();
    const glm::mat4 m = t->LocalToWorldMatrix();
    // Starts as a point at the transformed centre, then grows over the eight transformed corners,
    // so a rotated mesh still fits.
    Bounds out{Vector3(m * glm::vec4(local.center, 1)), {0, 0, 0}};
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the signs: i = 5 gives +x, -y, +z.
        Vector3 corner =
            local.center + local.extents * Vector3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
        out.Encapsulate(Vector3(m * glm::vec4(corner, 1)));
    }
    return out;
}

void MeshRenderer::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("sharedMaterials", sharedMaterials);
    v("castShadows", castShadows);
    v("receiveShadows", receiveShadows);
}

TIPTOE_COMPONENT(MeshRenderer);

}  // namespace engine
