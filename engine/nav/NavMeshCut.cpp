/*
 * Ties a cut's enabled state to NavMeshWorld's list, which holds the obstacle work; the component
 * itself only stores and reflects its shape.
 */
#include "engine/nav/NavMeshCut.h"

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/nav/NavMeshWorld.h"

namespace engine {

TIPTOE_COMPONENT(NavMeshCut);

void NavMeshCut::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("shape", shape);
    v("center", center);
    v("size", size);
    v("radius", radius);
    v("height", height);
    v("updateDistance", updateDistance);
}

void NavMeshCut::OnEnable() {
    if (Scene* scene = GetScene()) scene->GetRuntime().Get<NavMeshWorld>().Register(this);
}

// Looks the world up with Find and tests it, whereas OnEnable dereferences Get untested.
void NavMeshCut::OnDisable() {
    if (Scene* scene = GetScene())
        if (NavMeshWorld* world = scene->GetRuntime().Find<NavMeshWorld>()) world->Unregister(this);
}

}  // namespace engine
