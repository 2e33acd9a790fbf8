#pragma once

// Exact tests of a ball against the primitive volumes, answering what Bullet's contact test
// answers for them (a box counts its margin as Bullet's ball-box test does: the inner box
// grown by the margin, rounded at the edges), without its iterations.

#include <LinearMath/btTransform.h>

class btCollisionShape;

namespace engine::sphereoverlap {

// Whether the test below knows the shape: boxes, spheres and capsules.
bool IsPrimitive(const btCollisionShape* shape);
// Whether a ball at `centre` (world) of `radius` touches or enters a primitive shape placed
// at `pose`.
bool Touches(const btCollisionShape* shape, const btTransform& pose, const btVector3& centre,
             float radius);

}  // namespace engine::sphereoverlap
