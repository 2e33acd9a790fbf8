#pragma once

// Exact ray tests against the primitive volumes, in the shape's own space (centred at its
// origin). A ray runs from `from` to `to`; a hit gives the fraction of that way at which the
// ray enters the volume and the outward unit normal there. They answer what Bullet's generic
// convex cast answers for these shapes, without its iterations.

#include <LinearMath/btVector3.h>

namespace engine::rayshapes {

struct Hit {
    float fraction = 1;
    btVector3 normal{0, 0, 0};
};

bool Box(const btVector3& from, const btVector3& to, const btVector3& half, Hit& hit);
bool Sphere(const btVector3& from, const btVector3& to, float radius, Hit& hit);
// A capsule along `axis` (0, 1, 2): a segment of half length `halfHeight`, swept by `radius`.
bool Capsule(const btVector3& from, const btVector3& to, float radius, float halfHeight, int axis,
             Hit& hit);

}  // namespace engine::rayshapes
