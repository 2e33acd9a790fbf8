#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

// Math of the game world, with exactly these rules: Y up, X right, Z forward, left-handed (seen
// from above, a yaw of +90 degrees turns +Z into +X). Rotations are unit quaternions; Euler
// angles are degrees applied Z first, then X, then Y.
namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Quaternion = glm::quat;

namespace math {

inline constexpr float kEpsilon = 1.17549435e-38f;  // smallest normal float
inline constexpr float kDeg2Rad = 0.0174532924f;
inline constexpr float kRad2Deg = 57.29578f;

inline Vector3 Forward() {
    return {0, 0, 1};
}
inline Vector3 Up() {
    return {0, 1, 0};
}
inline Vector3 Right() {
    return {1, 0, 0};
}
inline Quaternion Identity() {
    return {1, 0, 0, 0};
}  // glm order: w, x, y, z

// Rotation from Euler degrees (x, y, z), applied z, then x, then y.
Quaternion Euler(const Vector3& degrees);
inline Quaternion Euler(float x, float y, float z) {
    return Euler(Vector3{x, y, z});
}
// Euler degrees in 0..360 of a rotation, the inverse of Euler.
Vector3 ToEuler(const Quaternion& q);
Quaternion AngleAxis(float degrees, const Vector3& axis);
// Rotation whose forward (+Z) is `forward` and whose up is as close to `up` as it can be.
// A zero forward gives the identity.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Up());
// Normalised linear interpolation, t clamped to 0..1; takes the short way round.
Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);
// Unsigned angle in degrees between two rotations / two directions.
float Angle(const Quaternion& a, const Quaternion& b);
float Angle(const Vector3& from, const Vector3& to);
float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis);

// True when a and b differ by less than a tiny, magnitude-relative tolerance.
bool Approximately(float a, float b);
// Nearest integer; a half goes to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
int RoundToInt(float f);
inline float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}
inline float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
inline int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
inline float LerpFloat(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
// Exactly zero: the "no direction" a caller left unset, not a short vector.
inline bool IsZero(const Vector3& v) {
    return v.x == 0 && v.y == 0 && v.z == 0;
}
float InverseLerp(float a, float b, float v);
float MoveTowards(float current, float target, float maxDelta);
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistance);
Vector3 LerpVector(const Vector3& a, const Vector3& b, float t);
float DeltaAngle(float current, float target);
float Repeat(float t, float length);
float PingPong(float t, float length);

// Planar direction of a yaw angle in degrees: (sin a, 0, cos a).
Vector3 DirFromAngle(float degrees);
Vector3 Normalized(const Vector3& v);  // zero stays zero
float Magnitude(const Vector3& v);
float SqrMagnitude(const Vector3& v);
float Distance(const Vector3& a, const Vector3& b);
Vector3 ProjectOnPlane(const Vector3& v, const Vector3& normal);

}  // namespace math
}  // namespace engine
