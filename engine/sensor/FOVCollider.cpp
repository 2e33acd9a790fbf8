/*
 * Builds the convex hull of a view wedge: four corners for the near face, then a top and a bottom
 * point at each step along the far arc. ShapeKey lists the fields that BuildShape reads, so a new
 * field that alters the shape belongs in both.
 */
#include "engine/sensor/FOVCollider.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Reflection.h"

namespace engine {

void FOVCollider::Reflect(FieldVisitor& v) {
    Collider::Reflect(v);
    v("length", length);
    v("fovAngle", fovAngle);
    v("elevationAngle", elevationAngle);
    v("baseSize", baseSize);
    v("resolution", resolution);
}

void FOVCollider::ShapeKey(std::vector<double>& key) const {
    key.insert(key.end(), {length, fovAngle, elevationAngle, baseSize.x, baseSize.y,
                           static_cast<double>(resolution)});
}

std::unique_ptr<btCollisionShape> FOVCollider::BuildShape(const Vector3& scale) const {
    float len = Positive(length, "length", 0);
    // A wedge of 180 degrees or more is no longer convex.
    float wide = Positive(fovAngle, "fovAngle", 1);
    if (wide > 179) {
        ReportOnce(2,
                   "fovAngle must be below 180 (was " + std::to_string(fovAngle) + "), using 179");
        wide = 179;
    }
    float high = std::min(Positive(elevationAngle, "elevationAngle", 3), 179.0f);
    int steps = std::clamp(resolution, 1, 64);
    // Half the height at the far end: length 5 and elevationAngle 30 give 5 * tan(15°), about
    // 1.34.
    float halfHeight = len * std::tan(high * 0.5f * math::kDeg2Rad);
    auto hull = std::make_unique<btConvexHullShape>();
    auto add = [&](const Vector3& p) {
        Vector3 s = p * scale;
        // Passing false puts off the bounding box update, which recalcLocalAabb does once after
        // the last point.
        hull->addPoint(btVector3(s.x, s.y, s.z), false);
    };
    float bx = std::max(baseSize.x, 0.0f) * 0.5f, by = std::max(baseSize.y, 0.0f) * 0.5f;
    add({-bx, -by, 0});
    add({bx, -by, 0});
    add({-bx, by, 0});
    add({bx, by, 0});
    for (int i = 0; i <= steps; ++i) {
        // With fovAngle 60 and resolution 8, the angle runs from -30 to 30 degrees in steps of
        // 7.5: nine directions, eighteen points. The clamp to at least 1 step prevents a division
        // by zero.
        float a = (-wide * 0.5f + wide * static_cast<float>(i) / static_cast<float>(steps)) *
                  math::kDeg2Rad;
        Vector3 dir(std::sin(a), 0, std::cos(a));
        Vector3 far = dir * len + Vector3(bx * (dir.x >= 0 ? 1.f : -1.f), 0, 0);
        add(far + Vector3(0, halfHeight + by, 0));
        add(far - Vector3(0, halfHeight + by, 0));
    }
    hull->recalcLocalAabb();
    hull->setMargin(0.01f);
    return hull;
}

TIPTOE_COMPONENT(FOVCollider);

}  // namespace engine
