#include "engine/nav/NavGeometry.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Mesh.h"

namespace engine {

namespace {
Vector3 Apply(const glm::mat4& m, const Vector3& p) {
    return Vector3(m * glm::vec4(p, 1.0f));
}

// Tessellation of round shapes: fine enough that the baked outline stays within a cell or so
// of the true circle for the sizes levels use (up to a couple of metres).
constexpr int kRings = 8;
constexpr int kSegments = 16;
}  // namespace

void NavGeometry::AddTriangle(const Vector3& a, const Vector3& b, const Vector3& c, Area area) {
    const int base = static_cast<int>(vertices.size());
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
    triangles.insert(triangles.end(), {base, base + 1, base + 2});
    areas.push_back(area);
}

void NavGeometry::AddBox(const glm::mat4& toWorld, const Vector3& center, const Vector3& size,
                         Area area) {
    const Vector3 h = size * 0.5f;
    const int base = static_cast<int>(vertices.size());
    for (int i = 0; i < 8; ++i) {
        const Vector3 corner{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
        vertices.push_back(Apply(toWorld, center + corner));
    }
    // Corner index bits: 1 = +x, 2 = +y, 4 = +z. The baker judges slopes without regard to
    // winding, so the faces need no particular orientation.
    static const int faces[6][4] = {
        {2, 3, 7, 6},  // +y (top)
        {0, 4, 5, 1},  // -y
        {1, 5, 7, 3},  // +x
        {0, 2, 6, 4},  // -x
        {4, 6, 7, 5},  // +z
        {0, 1, 3, 2},  // -z
    };
    for (const auto& f : faces) {
        triangles.insert(triangles.end(), {base + f[0], base + f[1], base + f[2]});
        triangles.insert(triangles.end(), {base + f[0], base + f[2], base + f[3]});
        areas.push_back(area);
        areas.push_back(area);
    }
}

void NavGeometry::AddSphere(const glm::mat4& toWorld, const Vector3& center, float radius,
                            Area area) {
    // A sphere is a capsule without a middle.
    AddCapsule(toWorld, center, radius, 2 * radius, 1, area);
}

void NavGeometry::AddCapsule(const glm::mat4& toWorld, const Vector3& center, float radius,
                             float height, int direction, Area area) {
    const float half = std::max(0.0f, height * 0.5f - radius);
    const int axis = std::clamp(direction, 0, 2);
    // Rings from the bottom pole up: the lower cap, then the upper cap lifted by the straight
    // middle, so the equator appears twice and the band between them is the cylinder.
    std::vector<std::vector<Vector3>> rings;
    for (int i = 0; i <= kRings; ++i) {
        const float theta = static_cast<float>(M_PI) * i / kRings;
        const bool upper = i > kRings / 2;
        for (int copy = 0; copy < (i == kRings / 2 ? 2 : 1); ++copy) {
            const float along = -std::cos(theta) * radius + ((upper || copy == 1) ? half : -half);
            const float r = std::sin(theta) * radius;
            std::vector<Vector3> ring;
            for (int s = 0; s < kSegments; ++s) {
                const float phi = 2 * static_cast<float>(M_PI) * s / kSegments;
                Vector3 local{0};
                local[axis] = along;
                local[(axis + 1) % 3] = r * std::cos(phi);
                local[(axis + 2) % 3] = r * std::sin(phi);
                ring.push_back(Apply(toWorld, center + local));
            }
            rings.push_back(std::move(ring));
        }
    }
    for (size_t r = 0; r + 1 < rings.size(); ++r) {
        for (int s = 0; s < kSegments; ++s) {
            const int n = (s + 1) % kSegments;
            AddTriangle(rings[r][s], rings[r][n], rings[r + 1][n], area);
            AddTriangle(rings[r][s], rings[r + 1][n], rings[r + 1][s], area);
        }
    }
}

void NavGeometry::AddMesh(const glm::mat4& toWorld, const Mesh& mesh, Area area) {
    const int base = static_cast<int>(vertices.size());
    for (const Vector3& v : mesh.vertices) vertices.push_back(Apply(toWorld, v));
    const int count = static_cast<int>(mesh.vertices.size());
    for (int sub = 0; sub < mesh.SubMeshCount(); ++sub) {
        const auto& tris = mesh.Triangles(sub);
        for (size_t i = 0; i + 2 < tris.size(); i += 3) {
            // Indices past the vertex list would read garbage: such triangles are skipped.
            if (tris[i] >= static_cast<std::uint32_t>(count) ||
                tris[i + 1] >= static_cast<std::uint32_t>(count) ||
                tris[i + 2] >= static_cast<std::uint32_t>(count))
                continue;
            triangles.insert(triangles.end(), {base + static_cast<int>(tris[i]),
                                               base + static_cast<int>(tris[i + 1]),
                                               base + static_cast<int>(tris[i + 2])});
            areas.push_back(area);
        }
    }
}

void NavGeometry::Append(const NavGeometry& other) {
    const int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    for (int i : other.triangles) triangles.push_back(base + i);
    areas.insert(areas.end(), other.areas.begin(), other.areas.end());
}

void NavGeometry::Bounds(Vector3& min, Vector3& max) const {
    if (vertices.empty()) {
        min = max = Vector3(0);
        return;
    }
    min = max = vertices[0];
    for (const Vector3& v : vertices) {
        min = glm::min(min, v);
        max = glm::max(max, v);
    }
}

}  // namespace engine
