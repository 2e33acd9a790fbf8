/*
 * Tests a query ball against one box, sphere or capsule by comparing the squared distance from its
 * centre to the nearest point of the shape's core with the squared sum of radii. IsPrimitive tells
 * which shapes Touches can answer for.
 */
#include "engine/physics/SphereOverlap.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include <algorithm>

namespace engine::sphereoverlap {

bool IsPrimitive(const btCollisionShape* shape) {
    const int type = shape->getShapeType();
    return type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE ||
           type == CAPSULE_SHAPE_PROXYTYPE;
}

bool Touches(const btCollisionShape* shape, const btTransform& pose, const btVector3& centre,
             float radius) {
    switch (shape->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE: {
            const float reach = radius + static_cast<const btSphereShape*>(shape)->getRadius();
            return (centre - pose.getOrigin()).length2() <= reach * reach;
        }
        case BOX_SHAPE_PROXYTYPE: {
            auto* box = static_cast<const btBoxShape*>(shape);
            // invXform applies the transposed basis, so the pose must be rotation and translation
            // without scale.
            const btVector3 local = pose.invXform(centre);
            const btVector3& half = box->getHalfExtentsWithoutMargin();
            btVector3 closest;
            for (int i = 0; i < 3; ++i) closest[i] = std::clamp(local[i], -half[i], half[i]);
            // The half extents leave out the margin, so it is added back here: a 0.46 core with a
            // 0.04 margin puts the face at 0.5, with slightly rounded corners.
            const float reach = radius + box->getMargin();
            return (local - closest).length2() <= reach * reach;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto* capsule = static_cast<const btCapsuleShape*>(shape);
            const btVector3 local = pose.invXform(centre);
            const int axis = capsule->getUpAxis();
            const float h = capsule->getHalfHeight();
            btVector3 closest(0, 0, 0);
            // Clamping to the segment leaves the round ends to the radius; h excludes them.
            closest[axis] = std::clamp(local[axis], -h, h);
            const float reach = radius + capsule->getRadius();
            return (local - closest).length2() <= reach * reach;
        }
        default:
            // Here false means untested, not apart.
            return false;
    }
}

}  // namespace engine::sphereoverlap
