/*
 * Edits mesh data and derives smooth normals and bounds from it. Edits made here end in
 * MarkChanged, so a holder of an older Version() can tell its copy is stale, while GetBounds is
 * computed afresh on each call.
 */
#include "engine/core/Mesh.h"

#include <algorithm>

#include <glm/geometric.hpp>

namespace engine {

bool Bounds::Contains(const Vector3& p) const {
    Vector3 lo = Min(), hi = Max();
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

void Bounds::Encapsulate(const Vector3& p) {
    Vector3 lo = glm::min(Min(), p), hi = glm::max(Max(), p);
    center = (lo + hi) * 0.5f;
    extents = (hi - lo) * 0.5f;
}

void Mesh::Clear() {
    vertices.clear();
    normals.clear();
    uv.clear();
    // One empty sub-mesh stays, so Triangles(0) still works on a cleared mesh.
    subMeshes.assign(1, {});
    MarkChanged();
}

void Mesh::SetVertices(std::vector<Vector3> v) {
    vertices = std::move(v);
    MarkChanged();
}

void Mesh::SetTriangles(std::vector<std::uint32_t> triangles, int subMesh) {
    if (subMesh < 0) return;
    if (static_cast<int>(subMeshes.size()) <= subMesh) subMeshes.resize(subMesh + 1);
    subMeshes[subMesh] = std::move(triangles);
    MarkChanged();
}

void Mesh::RecalculateNormals() {
    normals.assign(vertices.size(), Vector3{0, 0, 0});
    for (const auto& tris : subMeshes) {
        for (size_t i = 0; i + 2 < tris.size(); i += 3) {
            std::uint32_t a = tris[i], b = tris[i + 1], c = tris[i + 2];
            // A triangle with an index past the vertices adds nothing; the others still count.
            if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
            // Clockwise seen from the front (left-handed world): (b - a) x (c - a) faces out.
            Vector3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
            // The cross product is twice the triangle's area long (legs 2 and 3 give 6), so big
            // triangles weigh more until the final normalising.
            normals[a] += n;
            normals[b] += n;
            normals[c] += n;
        }
    }
    for (auto& n : normals) n = math::Normalized(n);
    MarkChanged();
}

Bounds Mesh::GetBounds() const {
    if (vertices.empty()) return {};
    // Starting at the first vertex keeps the origin out: x values 5 and 7 give center 6, extent 1.
    Bounds b{vertices[0], {0, 0, 0}};
    for (const auto& v : vertices) b.Encapsulate(v);
    return b;
}

}  // namespace engine
