/*
 * Measures distances on the ground plane, matching the z of a 3D point with the y of a 2D one.
 * Each Distance2D takes the root of the SqrMagnitude2D with the same argument types, so the rule
 * for dropping height sits in the squared versions alone.
 */
#include "game/core/Vector2Extentions.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Random.h"

namespace game {

namespace {
float Sqr(float x) { return x * x; }
}  // namespace

float Vector2Extentions::Distance2D(const Vector2& a, const Vector3& b) {
    return std::sqrt(SqrMagnitude2D(a, b));
}
float Vector2Extentions::Distance2D(const Vector3& a, const Vector3& b) {
    return std::sqrt(SqrMagnitude2D(a, b));
}
float Vector2Extentions::Distance2D(const Vector3& a, const Vector2& b) {
    return std::sqrt(SqrMagnitude2D(a, b));
}
float Vector2Extentions::SqrMagnitude2D(const Vector3& a, const Vector3& b) {
    return Sqr(a.x - b.x) + Sqr(a.z - b.z);
}
// For a = (3, 9, 4) and b = (0, 0) this gives 9 + 16 = 25, hence a Distance2D of 5.
float Vector2Extentions::SqrMagnitude2D(const Vector3& a, const Vector2& b) {
    return Sqr(a.x - b.x) + Sqr(a.z - b.y);
}
float Vector2Extentions::SqrMagnitude2D(const Vector2& a, const Vector3& b) {
    return Sqr(a.x - b.x) + Sqr(a.y - b.z);
}
float Vector2Extentions::GetMin(const Vector3& v) { return std::min({v.x, v.y, v.z}); }
float Vector2Extentions::GetRandom(const Vector2& v) { return engine::Random::Range(v.x, v.y); }
Vector2Extentions::Vector2 Vector2Extentions::Abs(const Vector2& v) {
    return {std::fabs(v.x), std::fabs(v.y)};
}

}  // namespace game
