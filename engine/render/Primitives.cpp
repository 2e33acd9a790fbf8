/*
 * Builds simple meshes from positions, normals and texture coordinates, and makes them loadable by
 * path. Shape functions feed a Builder, which settles the winding from the normals, and Finish()
 * hands the indices to the mesh. Spheres and capsules share one latitude-longitude routine and can
 * carry a coarser mesh for small sizes. A static initializer at the end registers the path lookup,
 * so no setup call is needed.
 */
#include "engine/render/Primitives.h"

#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "engine/core/Resources.h"

namespace engine::primitives {

namespace {
constexpr float kPi = 3.14159265358979f;

// Collects vertices and orients every triangle so that it is clockwise seen from the side its
// vertex normals face: then each builder only has to say which vertices form a face.
class Builder {
public:
    explicit Builder(std::string name) : mesh_(std::make_shared<Mesh>()) {
        mesh_->SetName(std::move(name));
    }
    // Vertices are appended and not merged, so two faces meeting at an edge can keep separate
    // normals there. The returned index is what Triangle() and Quad() take.
    std::uint32_t Vertex(Vector3 p, Vector3 n, Vector2 uv) {
        mesh_->vertices.push_back(p);
        mesh_->normals.push_back(n);
        mesh_->uv.push_back(uv);
        return static_cast<std::uint32_t>(mesh_->vertices.size() - 1);
    }
    // The vertices must exist already, since their positions and normals decide the order. For
    // (0,0,0), (1,0,0), (0,1,0) with normals along -Z the cross product points to +Z, so b and c
    // are swapped.
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const auto& v = mesh_->vertices;
        const auto& n = mesh_->normals;
        Vector3 face = glm::cross(v[b] - v[a], v[c] - v[a]);
        // The squared length of the cross product is four times the squared area. Near zero its
        // direction is mere rounding noise and could not settle the winding.
        if (glm::dot(face, face) < 1e-14f) return;  // a pole's sliver
        if (glm::dot(face, n[a] + n[b] + n[c]) < 0) std::swap(b, c);
        tris_.insert(tris_.end(), {a, b, c});
    }
    void Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        Triangle(a, b, c);  // a-b-c-d around the quad
        Triangle(a, c, d);
    }
    // Call it once, at the end: it moves the collected indices into the mesh.
    std::shared_ptr<Mesh> Finish() {
        mesh_->SetTriangles(std::move(tris_));
        return mesh_;
    }

private:
    std::shared_ptr<Mesh> mesh_;
    std::vector<std::uint32_t> tris_;
};

// A ring of latitude-longitude quads; `halfGap` splits the sphere at the equator and moves the
// halves apart (a capsule).
std::shared_ptr<Mesh> LatLong(std::string name, int segments, int rings, float radius,
                              float halfGap) {
    segments = std::max(segments, 3);
    // Rounded down to an even number so that one row lies exactly on the equator, where a capsule
    // is split: 7 becomes 6, and 1 becomes 2.
    rings = std::max(rings, 2) / 2 * 2;
    Builder b(std::move(name));
    std::vector<std::vector<std::uint32_t>> rows;
    auto addRow = [&](int ring, float yOffset) {
        // Runs from 0 at the top pole to pi at the bottom one.
        const float theta = kPi * ring / rings;
        std::vector<std::uint32_t> row;
        // One vertex more than there are segments: the last sits on the first but has u = 1, so
        // the texture does not run backwards across the seam.
        for (int s = 0; s <= segments; ++s) {
            const float phi = 2 * kPi * s / segments;
            Vector3 n{std::sin(theta) * std::sin(phi), std::cos(theta),
                      std::sin(theta) * std::cos(phi)};
            Vector3 p = n * radius + Vector3{0, yOffset, 0};
            // The v coordinate follows the height over the whole shape: a capsule of radius 0.5
            // and half gap 0.5 is 2 high, so y = 1 gives 0 and y = -1 gives 1.
            const float height = 2 * (radius + halfGap);
            row.push_back(b.Vertex(p, n, {float(s) / segments, 0.5f - p.y / height}));
        }
        rows.push_back(std::move(row));
    };
    for (int r = 0; r <= rings; ++r) {
        // The equator row is added twice, once for each half, and the band between the two becomes
        // the capsule's straight side. With 8 rings that makes 10 rows instead of 9.
        if (r == rings / 2 && halfGap > 0) {
            addRow(r, halfGap);
            addRow(r, -halfGap);
            continue;
        }
        addRow(r, r < rings / 2 ? halfGap : -halfGap);
    }
    // At a pole one triangle of each quad collapses and Triangle() drops it: 12 segments and 8
    // rings give 192 - 24 = 168 triangles.
    for (size_t r = 0; r + 1 < rows.size(); ++r)
        for (int s = 0; s < segments; ++s)
            b.Quad(rows[r][s], rows[r][s + 1], rows[r + 1][s + 1], rows[r + 1][s]);
    return b.Finish();
}

// A flat disc of `segments` around the Y axis at height y, facing up or down.
void Cap(Builder& b, int segments, float radius, float y, bool up) {
    const Vector3 n{0, up ? 1.f : -1.f, 0};
    // The cap has vertices of its own because its normal differs from the side's, which keeps the
    // rim a hard edge.
    const std::uint32_t centre = b.Vertex({0, y, 0}, n, {0.5f, 0.5f});
    std::vector<std::uint32_t> rim;
    for (int s = 0; s <= segments; ++s) {
        const float phi = 2 * kPi * s / segments;
        const float x = std::sin(phi), z = std::cos(phi);
        rim.push_back(b.Vertex({x * radius, y, z * radius}, n, {0.5f + x * 0.5f, 0.5f - z * 0.5f}));
    }
    for (int s = 0; s < segments; ++s) b.Triangle(centre, rim[s], rim[s + 1]);
}

// Round shapes under this many pixels across are drawn with 8 segments and 6 rings, which
// look the same there.
constexpr float kLodPixels = 16;

std::shared_ptr<Mesh> WithLod(std::shared_ptr<Mesh> mesh, std::shared_ptr<Mesh> coarse) {
    // The coarse mesh is attached when it really saves vertices. A 12 by 8 sphere has 117 against
    // 63; an 8 by 6 one has 63 itself and gets none.
    if (coarse->vertices.size() < mesh->vertices.size()) {
        mesh->lod = std::move(coarse);
        mesh->lodPixels = kLodPixels;
    }
    return mesh;
}

}  // namespace

std::shared_ptr<Mesh> Box() {
    Builder b("Box");
    // Each face: its normal and two axes spanning it.
    const Vector3 faces[6][3] = {
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}};
    // Four vertices for each face, 24 in all, so that each face keeps its flat normal and the full
    // texture.
    for (const auto& f : faces) {
        const Vector3 n = f[0], u = f[1], v = f[2];
        const Vector3 c = n * 0.5f;
        std::uint32_t i0 = b.Vertex(c - u * 0.5f - v * 0.5f, n, {0, 1});
        std::uint32_t i1 = b.Vertex(c + u * 0.5f - v * 0.5f, n, {1, 1});
        std::uint32_t i2 = b.Vertex(c + u * 0.5f + v * 0.5f, n, {1, 0});
        std::uint32_t i3 = b.Vertex(c - u * 0.5f + v * 0.5f, n, {0, 0});
        b.Quad(i0, i1, i2, i3);
    }
    return b.Finish();
}

std::shared_ptr<Mesh> Sphere(int segments, int rings) {
    return WithLod(LatLong("Sphere", segments, rings, 0.5f, 0), LatLong("Sphere", 8, 6, 0.5f, 0));
}

std::shared_ptr<Mesh> Capsule(int segments, int rings) {
    // The half gap of 0.5 on top of the radius of 0.5 gives the total height of 2.
    return WithLod(LatLong("Capsule", segments, rings, 0.5f, 0.5f),
                   LatLong("Capsule", 8, 6, 0.5f, 0.5f));
}

std::shared_ptr<Mesh> Cylinder(int segments) {
    segments = std::max(segments, 3);
    Builder b("Cylinder");
    std::vector<std::uint32_t> top, bottom;
    // Top and bottom vertices come in pairs with the same outward normal, so the side is shaded
    // round but straight along its height. The pair at the seam is repeated for u = 1.
    for (int s = 0; s <= segments; ++s) {
        const float phi = 2 * kPi * s / segments;
        const Vector3 n{std::sin(phi), 0, std::cos(phi)};
        top.push_back(b.Vertex(n * 0.5f + Vector3{0, 1, 0}, n, {float(s) / segments, 0}));
        bottom.push_back(b.Vertex(n * 0.5f - Vector3{0, 1, 0}, n, {float(s) / segments, 1}));
    }
    for (int s = 0; s < segments; ++s) b.Quad(top[s], top[s + 1], bottom[s + 1], bottom[s]);
    Cap(b, segments, 0.5f, 1, true);
    Cap(b, segments, 0.5f, -1, false);
    return b.Finish();
}

std::shared_ptr<Mesh> Cone(int segments) {
    segments = std::max(segments, 3);
    Builder b("Cone");
    const float radius = 0.5f, height = 1;
    // The side's normal leans up by the slope; each slice has its own tip vertex so the tip
    // is not shaded as one averaged point.
    const float slope = radius / height;
    for (int s = 0; s < segments; ++s) {
        const float phi0 = 2 * kPi * s / segments, phi1 = 2 * kPi * (s + 1) / segments;
        const float mid = (phi0 + phi1) * 0.5f;
        auto normal = [&](float phi) {
            return glm::normalize(Vector3{std::sin(phi), slope, std::cos(phi)});
        };
        std::uint32_t a = b.Vertex({std::sin(phi0) * radius, 0, std::cos(phi0) * radius},
                                   normal(phi0), {float(s) / segments, 1});
        std::uint32_t c = b.Vertex({std::sin(phi1) * radius, 0, std::cos(phi1) * radius},
                                   normal(phi1), {float(s + 1) / segments, 1});
        // The tip takes the normal and u of the slice's middle: with 12 segments, slice 0 has its
        // tip at u = 0.5 / 12, about 0.042.
        std::uint32_t tip = b.Vertex({0, height, 0}, normal(mid), {(s + 0.5f) / segments, 0});
        b.Triangle(a, c, tip);
    }
    Cap(b, segments, radius, 0, false);
    return b.Finish();
}

std::shared_ptr<Mesh> Plane(int cells) {
    // The cell count changes just the subdivision; the plane stays 10 by 10.
    cells = std::max(cells, 1);
    Builder b("Plane");
    const float size = 10;
    std::vector<std::uint32_t> grid;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x) {
            const float u = float(x) / cells, v = float(z) / cells;
            grid.push_back(
                b.Vertex({(u - 0.5f) * size, 0, (v - 0.5f) * size}, {0, 1, 0}, {u, 1 - v}));
        }
    // A row of vertices is one longer than a row of cells, so vertex (x, z) has index z * w + x.
    const int w = cells + 1;
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x)
            b.Quad(grid[z * w + x], grid[z * w + x + 1], grid[(z + 1) * w + x + 1],
                   grid[(z + 1) * w + x]);
    return b.Finish();
}

std::shared_ptr<Mesh> Quad() {
    Builder b("Quad");
    const Vector3 n{0, 0, -1};
    std::uint32_t a = b.Vertex({-0.5f, -0.5f, 0}, n, {0, 1});
    std::uint32_t c = b.Vertex({0.5f, -0.5f, 0}, n, {1, 1});
    std::uint32_t d = b.Vertex({0.5f, 0.5f, 0}, n, {1, 0});
    std::uint32_t e = b.Vertex({-0.5f, 0.5f, 0}, n, {0, 0});
    b.Quad(a, c, d, e);
    return b.Finish();
}

// Names must match exactly, including case, and each match builds a new mesh.
std::shared_ptr<Mesh> ByName(std::string_view name) {
    if (name == "Box") return Box();
    if (name == "Sphere") return Sphere();
    if (name == "Capsule") return Capsule();
    if (name == "Cylinder") return Cylinder();
    if (name == "Cone") return Cone();
    if (name == "Plane") return Plane();
    if (name == "Quad") return Quad();
    return nullptr;
}

namespace {
// The variable exists so that its initializer runs the registration during static initialization.
[[maybe_unused]] const bool registered = [] {
    Resources::RegisterBuiltin(typeid(Mesh), [](const std::string& path) -> std::shared_ptr<Asset> {
        constexpr std::string_view prefix = "Primitives/";
        // A path shorter than the prefix just compares unequal, so it needs no length check.
        if (path.compare(0, prefix.size(), prefix) != 0) return nullptr;
        return ByName(std::string_view(path).substr(prefix.size()));
    });
    return true;
}();
}  // namespace

}  // namespace engine::primitives
