#pragma once

#include <memory>
#include <string_view>

#include "engine/core/Mesh.h"

namespace engine {

// The built-in meshes, loadable as assets "Primitives/Box", "Primitives/Sphere",
// "Primitives/Capsule", "Primitives/Cylinder", "Primitives/Cone", "Primitives/Plane" and
// "Primitives/Quad" (so templates write "mesh": "@Primitives/Box"). Sizes: box 1 x 1 x 1 and
// sphere of diameter 1, centred; capsule and cylinder 2 high with diameter 1 along Y, centred;
// cone 1 high with a base of diameter 1, base at y = 0 and tip at y = 1; plane 10 x 10 in XZ
// facing up; quad 1 x 1 in XY facing -Z. Triangles are clockwise seen from the front, the
// winding RecalculateNormals expects.
namespace primitives {
std::shared_ptr<Mesh> Box();
// Tessellation is modest: a software renderer pays for every vertex.
std::shared_ptr<Mesh> Sphere(int segments = 12, int rings = 8);
std::shared_ptr<Mesh> Capsule(int segments = 12, int rings = 8);
std::shared_ptr<Mesh> Cylinder(int segments = 12);
std::shared_ptr<Mesh> Cone(int segments = 12);
// One cell by default: lighting is per vertex and the same over a flat plane, and every inner
// edge of a grid makes a software renderer shade the pixels along it twice.
std::shared_ptr<Mesh> Plane(int cells = 1);
std::shared_ptr<Mesh> Quad();
// By asset name ("Box", ...); none for an unknown name.
std::shared_ptr<Mesh> ByName(std::string_view name);
}  // namespace primitives

}  // namespace engine
