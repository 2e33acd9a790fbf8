/*
 * Gathers the mesh renderers of the object's hierarchy on the first request and keeps that list
 * until Refresh() runs again.
 */
#include "engine/render/Outline.h"

#include "engine/core/Reflection.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

void Outline::Refresh() {
    renderers_.clear();
    for (MeshRenderer* r : GetComponentsInChildren<MeshRenderer>(true)) renderers_.emplace_back(r);
    // Set even when nothing was found, so an empty result is kept too.
    collected_ = true;
}

const std::vector<Ref<MeshRenderer>>& Outline::Renderers() {
    if (!collected_) Refresh();
    return renderers_;
}

void Outline::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("outlineColor", outlineColor);
    v("outlineWidth", outlineWidth);
}

TIPTOE_COMPONENT(Outline);

}  // namespace engine
