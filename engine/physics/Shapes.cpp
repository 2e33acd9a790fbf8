// The primitive colliders' shapes.

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/SphereCollider.h"

namespace engine {

namespace {

// A triangle mesh shape that owns its triangles.
struct OwnedMeshShape : btBvhTriangleMeshShape {
    std::unique_ptr<btTriangleMesh> data;
    // The base is initialised before the member, so d.get() is read while d still owns the mesh.
    // The base keeps only the raw pointer, which is why data must live as long as the shape.
    explicit OwnedMeshShape(std::unique_ptr<btTriangleMesh> d)
        : btBvhTriangleMeshShape(d.get(), true), data(std::move(d)) {}
};

void PushVector(std::vector<double>& key, const Vector3& v) {
    key.insert(key.end(), {v.x, v.y, v.z});
}

}  // namespace

// --- BoxCollider ---

void BoxCollider::Reflect(FieldVisitor& v) {
    Collider::Reflect(v);
    v("center", center);
    v("size", size);
}

// Holds what BuildShape reads apart from the scale; center is left out because it does not alter
// the shape itself.
void BoxCollider::ShapeKey(std::vector<double>& key) const {
    PushVector(key, size);
}

std::unique_ptr<btCollisionShape> BoxCollider::BuildShape(const Vector3& scale) const {
    Vector3 half(Positive(size.x, "size.x", 0), Positive(size.y, "size.y", 1),
                 Positive(size.z, "size.z", 2));
    // Bullet takes half extents: size 2 at scale 3 gives 3. The floor on the scale keeps a
    // flattened axis from reaching zero extent.
    half *= 0.5f * glm::max(scale, Vector3(1e-6f));
    auto box = std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z));
    // The default margin lives inside the box; small boxes need a smaller one.
    float smallest = std::min({half.x, half.y, half.z});
    // A smallest half extent of 0.05 gives a margin of 0.01; from 0.2 upwards the cap of 0.04
    // applies.
    box->setMargin(std::min(0.04f, smallest * 0.2f));
    return box;
}

// Works in a frame centred on the box and turned with it, but still in world units, because the
// scale goes into the half extents. With half extents of 1, a local point (3, 0, 0) clamps to (1,
// 0, 0), which is then turned and moved back to world space.
Vector3 BoxCollider::ClosestPoint(const Vector3& point) const {
    Transform* t = GetTransform();
    if (!t) return point;
    Vector3 scale = glm::abs(t->LossyScale());
    Vector3 half = glm::max(glm::abs(size), Vector3(0.001f)) * 0.5f * scale;
    // The conjugate below is the inverse rotation only for a unit quaternion.
    Quaternion q = glm::normalize(t->Rotation());
    Vector3 c = t->TransformPoint(center);
    Vector3 local = glm::conjugate(q) * (point - c);
    Vector3 clamped = glm::clamp(local, -half, half);
    // A point inside the box comes back exactly as given, without rounding from the trip through
    // local space.
    if (clamped == local) return point;
    return c + q * clamped;
}

// --- SphereCollider ---

void SphereCollider::Reflect(FieldVisitor& v) {
    Collider::Reflect(v);
    v("center", center);
    v("radius", radius);
}

void SphereCollider::ShapeKey(std::vector<double>& key) const {
    key.push_back(radius);
}

std::unique_ptr<btCollisionShape> SphereCollider::BuildShape(const Vector3& scale) const {
    // A sphere shape cannot be stretched per axis, so scale (1, 2, 3) triples the radius.
    float s = std::max({scale.x, scale.y, scale.z, 1e-6f});
    return std::make_unique<btSphereShape>(Positive(radius, "radius", 0) * s);
}

// --- CapsuleCollider ---

void CapsuleCollider::Reflect(FieldVisitor& v) {
    Collider::Reflect(v);
    v("center", center);
    v("radius", radius);
    v("height", height);
    v("direction", direction);
}

void CapsuleCollider::ShapeKey(std::vector<double>& key) const {
    key.insert(key.end(), {radius, height, static_cast<double>(direction)});
}

// Returns a value from 0 to 2 whatever direction holds, so BuildShape can index scale with it.
int CapsuleCollider::Axis() const {
    if (direction >= 0 && direction <= 2) return direction;
    ReportOnce(3, "direction must be 0, 1 or 2 (was " + std::to_string(direction) + "), using 1");
    return 1;
}

std::unique_ptr<btCollisionShape> CapsuleCollider::BuildShape(const Vector3& scale) const {
    int axis = Axis();
    float along = std::max(scale[axis], 1e-6f);
    // The capsule's own axis is put in as 0, so the larger of the other two scales sets the
    // radius: axis 1 with scale (2, 5, 3) gives 3.
    float across = std::max(
        {axis == 0 ? 0 : scale.x, axis == 1 ? 0 : scale.y, axis == 2 ? 0 : scale.z, 1e-6f});
    float r = Positive(radius, "radius", 0) * across;
    float h = Positive(height, "height", 1) * along;
    // Bullet's capsule height excludes the round ends. Height 2 with radius 0.5 leaves a cylinder
    // of 1; a height below twice the radius leaves 0, which is a ball.
    float cylinder = std::max(0.0f, h - 2 * r);
    if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
    if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
    return std::make_unique<btCapsuleShape>(r, cylinder);
}

// --- MeshCollider ---

void MeshCollider::Reflect(FieldVisitor& v) {
    Collider::Reflect(v);
    v("mesh", mesh);
}

void MeshCollider::ShapeKey(std::vector<double>& key) const {
    key.push_back(static_cast<double>(reinterpret_cast<std::uintptr_t>(mesh.get())));
    // The version makes the key differ when the same mesh object reports a new one, which the
    // pointer alone would not show.
    key.push_back(mesh ? static_cast<double>(mesh->Version()) : 0.0);
}

// Bakes the scale into a copy of the triangles from all submeshes. Returns null without a mesh or
// when no usable triangle remains, so callers must handle that.
std::unique_ptr<btCollisionShape> MeshCollider::BuildShape(const Vector3& scale) const {
    if (!mesh) return nullptr;
    auto data = std::make_unique<btTriangleMesh>(true, false);
    const auto& v = mesh->vertices;
    bool broken = false;
    for (int s = 0; s < mesh->SubMeshCount(); ++s) {
        const auto& tris = mesh->Triangles(s);
        // One or two leftover indices at the end are ignored: 8 indices make two triangles.
        for (size_t i = 0; i + 2 < tris.size(); i += 3) {
            if (tris[i] >= v.size() || tris[i + 1] >= v.size() || tris[i + 2] >= v.size()) {
                // Only the bad triangle is dropped; the flag delays the report until after the
                // loops.
                broken = true;
                continue;
            }
            Vector3 a = v[tris[i]] * scale, b = v[tris[i + 1]] * scale, c = v[tris[i + 2]] * scale;
            data->addTriangle(btVector3(a.x, a.y, a.z), btVector3(b.x, b.y, b.z),
                              btVector3(c.x, c.y, c.z), false);
        }
    }
    if (broken) ReportOnce(0, "mesh has triangle indices past its vertex list; skipped them");
    if (data->getNumTriangles() == 0) return nullptr;
    return std::make_unique<OwnedMeshShape>(std::move(data));
}

TIPTOE_COMPONENT(BoxCollider);
TIPTOE_COMPONENT(SphereCollider);
TIPTOE_COMPONENT(CapsuleCollider);
TIPTOE_COMPONENT(MeshCollider);

}  // namespace engine
