#pragma once

#include "engine/core/Math.h"

namespace game {

// Ground-plane helpers: a 3D position (x, y, z) is taken as the 2D point (x, z); height is ignored.
struct Vector2Extentions {
    using Vector2 = engine::Vector2;
    using Vector3 = engine::Vector3;

    static Vector2 To2D(const Vector3& v) { return {v.x, v.z}; }
    static Vector3 To3D(const Vector2& v) { return {v.x, 0, v.y}; }
    static Vector3 ToZeroY(const Vector3& v) { return {v.x, 0, v.z}; }
    static float Distance2D(const Vector2& a, const Vector3& b);
    static float Distance2D(const Vector3& a, const Vector3& b);
    static float Distance2D(const Vector3& a, const Vector2& b);
    static float SqrMagnitude2D(const Vector3& a, const Vector3& b);
    static float SqrMagnitude2D(const Vector3& a, const Vector2& b);
    static float SqrMagnitude2D(const Vector2& a, const Vector3& b);
    static float GetMin(const Vector2& v) { return v.x < v.y ? v.x : v.y; }
    static float GetMin(const Vector3& v);
    static float GetMax(const Vector2& v) { return v.x > v.y ? v.x : v.y; }
    static float GetMiddleValue(const Vector3& v) { return (v.z + (v.x + v.y)) / 3.f; }
    // Uniform between x and y, both included, from the runtime's random source.
    static float GetRandom(const Vector2& v);
    static Vector2 Sort(const Vector2& v) { return v.x > v.y ? Vector2{v.y, v.x} : v; }
    static Vector2 Abs(const Vector2& v);
};

}  // namespace game
