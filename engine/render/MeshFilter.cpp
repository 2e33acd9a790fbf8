/*
 * Adds the mesh reference to the fields the base component reflects.
 */
#include "engine/render/MeshFilter.h"

#include "engine/core/Reflection.h"

namespace engine {

void MeshFilter::Reflect(FieldVisitor& v) {
    Component::Reflect(v);
    v("mesh", mesh);
}

TIPTOE_COMPONENT(MeshFilter);

}  // namespace engine
