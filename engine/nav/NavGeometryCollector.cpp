/*
 * Walks a scene hierarchy and turns the solid, enabled colliders of static objects into one
 * world-space triangle soup. For an object, the layer settles the area first, then the concrete
 * collider type picks the NavGeometry call that tessellates it. No state is kept between calls.
 */
#include "engine/nav/NavGeometryCollector.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace engine {

NavGeometry NavGeometryCollector::Collect(SceneObject& root, const NavBakeSettings& settings) {
    NavGeometry out;
    root.ForEachInHierarchy([&](SceneObject* o) {
        if (!o->ActiveInHierarchy()) return;
        // Layer 3 tests bit 8. A layer set in both masks comes out as walkable, since that mask is
        // tested first.
        const unsigned bit = 1u << o->Layer();
        NavGeometry::Area area;
        if (settings.walkableLayers & bit)
            area = NavGeometry::Area::Walkable;
        else if (settings.obstacleLayers & bit)
            area = NavGeometry::Area::Obstacle;
        else
            return;
        const auto colliders = o->GetComponents<Collider>();
        if (colliders.empty()) return;
        if (o->GetComponentInParent<Rigidbody>(true)) return;
        const Transform* t = o->GetTransform();
        const glm::mat4 toWorld = t->LocalToWorldMatrix();
        for (Collider* c : colliders) {
            if (!c->IsEnabled() || c->IsTriggerVolume()) continue;
            if (auto* box = dynamic_cast<BoxCollider*>(c)) {
                out.AddBox(toWorld, box->center, box->size, area);
            } else if (auto* sphere = dynamic_cast<SphereCollider*>(c)) {
                // Physics scales a ball by the largest axis of the world scale: so do we.
                const Vector3 s = glm::abs(t->LossyScale());
                const Vector3 center = t->TransformPoint(sphere->center);
                // Only the centre goes through the full transform; the matrix passed on is a pure
                // translation, so an uneven scale cannot squash the ball. With scale (1, 2, 3) a
                // radius of 0.5 becomes 1.5.
                out.AddSphere(glm::translate(glm::mat4(1), center), Vector3(0),
                              sphere->radius * std::max({s.x, s.y, s.z}), area);
            } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(c)) {
                out.AddCapsule(toWorld, capsule->center, capsule->radius, capsule->height,
                               capsule->Axis(), area);
            } else if (auto* mesh = dynamic_cast<MeshCollider*>(c)) {
                // A mesh collider with no mesh assigned adds nothing.
                if (mesh->mesh) out.AddMesh(toWorld, *mesh->mesh, area);
            }
        }
    });
    return out;
}

}  // namespace engine
