/*
 * Vector, angle and rotation helpers, with angles in degrees at the interface and radians only
 * inside. Directions follow one convention: yaw 0 faces +z and yaw 90 faces +x. Euler and ToEuler
 * share one rotation order, so a change to one needs the same change in the other. Vectors too
 * short to have a direction get a fixed result, such as the identity, instead of a division by
 * zero.
 */
#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine::math {

Quaternion AngleAxis(float degrees, const Vector3& axis) {
    Vector3 n = Normalized(axis);
    if (n == Vector3{0, 0, 0}) return Identity();
    return glm::angleAxis(degrees * kDeg2Rad, n);
}

Quaternion Euler(const Vector3& d) {
    // z first, then x, then y: q = qy * qx * qz.
    return AngleAxis(d.y, {0, 1, 0}) * AngleAxis(d.x, {1, 0, 0}) * AngleAxis(d.z, {0, 0, 1});
}

namespace {
float Wrap360(float deg) {
    // fmod keeps the sign, so -30 stays -30 and becomes 330 below. A tiny negative such as -1e-6
    // rounds to exactly 360 when 360 is added, and the last test turns that into 0.
    float r = std::fmod(deg, 360.f);
    if (r < 0) r += 360.f;
    if (r >= 360.f) r -= 360.f;
    return r;
}
}  // namespace

Vector3 ToEuler(const Quaternion& qIn) {
    Quaternion q = glm::normalize(qIn);
    // Rotation matrix of q = Ry * Rx * Rz; m[col][row] in glm.
    glm::mat3 m = glm::mat3_cast(q);
    float sx = -m[2][1];  // row 1, column 2
    // Rounding can push the sine just past 1, where asin gives NaN. As asin stays within -90 to
    // 90, (100, 0, 0) comes back as the equal rotation (80, 180, 180).
    sx = Clamp(sx, -1.f, 1.f);
    float x = std::asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold z into y.
        y = std::atan2(-m[0][2], m[0][0]);
        // With x at 90 only y - z matters, so (90, 50, 20) comes back as about (90, 30, 0).
        z = 0;
    }
    return {Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg)};
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    Vector3 f = Normalized(forward);
    if (f == Vector3{0, 0, 0}) return Identity();
    // The order of the cross product matters: up (0, 1, 0) with forward (0, 0, 1) gives right (1,
    // 0, 0), while the reverse would mirror the basis.
    Vector3 r = glm::cross(up, f);
    if (SqrMagnitude(r) < 1e-12f) {
        // Forward is parallel to up: any right-angle basis will do; pick one that is stable.
        r = glm::cross(std::fabs(f.x) < 0.9f ? Vector3{1, 0, 0} : Vector3{0, 0, 1}, f);
        r = glm::cross(f, glm::cross(r, f));
        if (SqrMagnitude(r) < 1e-12f) r = {1, 0, 0};
    }
    r = Normalized(r);
    Vector3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: right, up, forward
    return glm::normalize(glm::quat_cast(m));
}

Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) {
    t = Clamp01(t);
    // q and -q are the same rotation; flipping the sign takes the shorter way round.
    Quaternion bb = glm::dot(a, b) < 0 ? -b : b;
    Quaternion r(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t,
                 a.z + (bb.z - a.z) * t);
    return glm::normalize(r);
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
    t = Clamp01(t);
    Quaternion bb = glm::dot(a, b) < 0 ? -b : b;
    return glm::normalize(glm::slerp(a, bb, t));
}

float Angle(const Quaternion& a, const Quaternion& b) {
    float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.f);
    // acos is imprecise near 1, so rotations less than about 0.16 degrees apart count as equal.
    // RotateTowards then returns its target exactly.
    return d > 1.f - 1e-6f ? 0.f : std::acos(d) * 2.f * kRad2Deg;
}

Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0) return to;
    // A step of 30 on an angle of 90 gives t = 1/3; a step beyond the angle stops at the target.
    return Slerp(from, to, std::min(1.f, maxDegrees / angle));
}

float Angle(const Vector3& from, const Vector3& to) {
    float denom = std::sqrt(SqrMagnitude(from) * SqrMagnitude(to));
    if (denom < 1e-15f) return 0;
    float c = Clamp(glm::dot(from, to) / denom, -1.f, 1.f);
    return std::acos(c) * kRad2Deg;
}

float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    float a = Angle(from, to);
    // The axis decides the sign: from +z to +x around +y is +90, and the way back is -90.
    float s = glm::dot(axis, glm::cross(from, to));
    return s < 0 ? -a : a;
}

bool Approximately(float a, float b) {
    // The tolerance grows with the values, to at least 0.001 near 1000, and has a fixed floor for
    // values near zero.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), kEpsilon * 8);
}

// In the default rounding mode halves go to the even neighbor: 2.5 gives 2 and 3.5 gives 4.
int RoundToInt(float f) { return static_cast<int>(std::nearbyint(f)); }

float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.f; }

float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistance) {
    Vector3 d = target - current;
    float len = Magnitude(d);
    if (len <= maxDistance || len == 0) return target;
    return current + d / len * maxDistance;
}

Vector3 LerpVector(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * Clamp01(t); }

float Repeat(float t, float length) {
    // floor makes negatives wrap upwards: -1 with length 360 gives 359.
    return Clamp(t - std::floor(t / length) * length, 0.f, length);
}

float PingPong(float t, float length) {
    t = Repeat(t, length * 2);
    // With length 3, t = 4 has passed the turn by 1 and gives 2.
    return length - std::fabs(t - length);
}

float DeltaAngle(float current, float target) {
    float d = Repeat(target - current, 360.f);
    // The shorter way round: from 10 to 350 is 340, so -20. Exactly half a turn stays +180.
    if (d > 180.f) d -= 360.f;
    return d;
}

Vector3 DirFromAngle(float degrees) {
    float r = degrees * kDeg2Rad;
    return {std::sin(r), 0, std::cos(r)};
}

float SqrMagnitude(const Vector3& v) { return glm::dot(v, v); }
float Magnitude(const Vector3& v) { return std::sqrt(SqrMagnitude(v)); }
float Distance(const Vector3& a, const Vector3& b) { return Magnitude(a - b); }

Vector3 Normalized(const Vector3& v) {
    float m = Magnitude(v);
    // Returns exact zeros for a short vector, which AngleAxis and LookRotation compare against.
    return m > 1e-5f ? v / m : Vector3{0, 0, 0};
}

Vector3 ProjectOnPlane(const Vector3& v, const Vector3& normal) {
    float sq = SqrMagnitude(normal);
    if (sq < kEpsilon) return v;
    // Dividing by the squared length means the normal need not be of unit length.
    return v - normal * (glm::dot(v, normal) / sq);
}

}  // namespace engine::math
