#pragma once

#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/Math.h"

namespace engine {

class Mesh;

// The triangle soup the navmesh baker reads: world-space vertices, triangles as index triples
// and one area per triangle. Floor triangles are walkable where their slope allows it;
// obstacle triangles only block (a crate's top is never walked on, its sides cut the floor).
struct NavGeometry {
    enum class Area : std::uint8_t { Obstacle = 0, Walkable = 1 };

    std::vector<Vector3> vertices;
    std::vector<int> triangles;  // three indices per triangle
    std::vector<Area> areas;     // one per triangle

    int TriangleCount() const { return static_cast<int>(areas.size()); }
    bool Empty() const { return areas.empty(); }
    void AddTriangle(const Vector3& a, const Vector3& b, const Vector3& c, Area area);
    // Shapes in the local space of `toWorld` (a collider's transform), wound outwards.
    void AddBox(const glm::mat4& toWorld, const Vector3& center, const Vector3& size, Area area);
    void AddSphere(const glm::mat4& toWorld, const Vector3& center, float radius, Area area);
    // A capsule along local axis `direction` (0 = X, 1 = Y, 2 = Z); `height` includes the caps.
    void AddCapsule(const glm::mat4& toWorld, const Vector3& center, float radius, float height,
                    int direction, Area area);
    void AddMesh(const glm::mat4& toWorld, const Mesh& mesh, Area area);
    void Append(const NavGeometry& other);
    // World-space bounds of the vertices (zero when empty).
    void Bounds(Vector3& min, Vector3& max) const;
};

}  // namespace engine
