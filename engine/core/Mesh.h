#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"

namespace engine {

struct Bounds {
    Vector3 center{0, 0, 0};
    Vector3 extents{0, 0, 0};
    Vector3 Min() const { return center - extents; }
    Vector3 Max() const { return center + extents; }
    bool Contains(const Vector3& p) const;
    void Encapsulate(const Vector3& p);
};

// Triangle geometry on the CPU side: what renderers draw (the renderer uploads it and re-uploads
// when Version() changes), what mesh colliders and the navmesh baker read. Dynamic meshes (a
// guard's view cone) are rewritten every frame through SetVertices/SetTriangles.
class Mesh : public Asset {
public:
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uv;
    // Triangles as vertex indices, three per triangle, one list per sub-mesh (material slot).
    std::vector<std::vector<std::uint32_t>> subMeshes{{}};
    // A coarser copy with the same sub-meshes, drawn in its place where the mesh covers fewer
    // than lodPixels pixels across on screen: the small parts of a character have as many
    // triangles as a big ball, and a software renderer pays for each one.
    std::shared_ptr<Mesh> lod;
    float lodPixels = 0;

    void Clear();
    void SetVertices(std::vector<Vector3> v);
    void SetTriangles(std::vector<std::uint32_t> triangles, int subMesh = 0);
    const std::vector<std::uint32_t>& Triangles(int subMesh = 0) const {
        return subMeshes.at(subMesh);
    }
    int SubMeshCount() const { return static_cast<int>(subMeshes.size()); }
    // Area-weighted smooth normals from the triangles.
    void RecalculateNormals();
    Bounds GetBounds() const;
    // Bumped by every change made through the methods above (or MarkChanged).
    std::uint64_t Version() const { return version_; }
    void MarkChanged() { ++version_; }

private:
    std::uint64_t version_ = 1;
};

}  // namespace engine
