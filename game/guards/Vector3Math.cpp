/*
 * Finds where a shot of fixed speed meets a target that keeps its velocity. GetInterceptPoint
 * passes a zero shooter velocity to FirstOrderIntercept, which works relative to the shooter, gets
 * the time from FirstOrderInterceptTime and moves the target ahead by it. Nothing is stored
 * between calls.
 */
#include "game/guards/Vector3Math.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace game {

using engine::Vector3;

Vector3 Vector3Math::FirstOrderIntercept(const Vector3& shooterPosition,
                                         const Vector3& shooterVelocity, float shotSpeed,
                                         const Vector3& targetPosition,
                                         const Vector3& targetVelocity) {
    const Vector3 relPos = targetPosition - shooterPosition;
    const Vector3 relVel = targetVelocity - shooterVelocity;
    const float t = FirstOrderInterceptTime(shotSpeed, relPos, relVel);
    // The lead uses relative velocity, so with a moving shooter this is a point to aim at, not the
    // target's world position at time t.
    return targetPosition + t * relVel;
}

float Vector3Math::FirstOrderInterceptTime(float shotSpeed, const Vector3& targetRelativePosition,
                                           const Vector3& targetRelativeVelocity) {
    const Vector3& P = targetRelativePosition;
    const Vector3& V = targetRelativeVelocity;
    const float velocitySquared = glm::dot(V, V);
    if (velocitySquared < 0.001f) return 0;

    // Squaring |P + V*t| = shotSpeed*t gives a*t*t + b*t + c = 0. P = (10,0,0), V = (0,0,3) and
    // speed 5 give a = -16, b = 0, c = 100, so the roots are -2.5 and 2.5 and the answer is 2.5.
    const float a = velocitySquared - shotSpeed * shotSpeed;
    const float vp = glm::dot(V, P);
    if (std::fabs(a) < 0.001f) {
        // Equal speeds: the quadratic degenerates to a line. A target crossing the line of
        // sight (V·P = 0) has no finite answer; aim at it as it stands.
        if (vp == 0) return 0;
        const float t = -glm::dot(P, P) / (2 * vp);
        return std::max(t, 0.f);
    }

    const float b = 2 * vp;
    const float c = glm::dot(P, P);
    const float determinant = b * b - 4 * a * c;
    if (determinant > 0) {
        const float root = std::sqrt(determinant);
        const float t1 = (-b + root) / (2 * a);
        const float t2 = (-b - root) / (2 * a);
        // For a target at a distance, a faster shot makes a negative and the roots opposite in
        // sign, so t2 is the positive one. A slower shot gives both the same sign, and the earlier
        // meeting wins.
        if (t1 > 0) return t2 > 0 ? std::min(t1, t2) : t1;
        return std::max(t2, 0.f);
    }
    if (determinant < 0) return 0;
    return std::max(-b / (2 * a), 0.f);
}

Vector3 Vector3Math::GetInterceptPoint(const Vector3& position, float moveSpeed,
                                       const Vector3& targetPosition, const Vector3& targetVelocity,
                                       bool& interseptionExist) {
    const Vector3 point =
        FirstOrderIntercept(position, Vector3{0, 0, 0}, moveSpeed, targetPosition, targetVelocity);
    // Without a meeting the point is targetPosition itself, so the distance is 0 and the flag
    // false. A real meeting with a lead of 0.1 or less also gives false, though the point is still
    // returned.
    interseptionExist = glm::distance(point, targetPosition) > 0.1f;
    return point;
}

Vector3 Vector3Math::GetInterceptPoint(const Vector3& position, float moveSpeed,
                                       const Vector3& targetPosition,
                                       const Vector3& targetVelocity) {
    return FirstOrderIntercept(position, Vector3{0, 0, 0}, moveSpeed, targetPosition,
                               targetVelocity);
}

}  // namespace game
