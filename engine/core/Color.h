/*
 * A colour value type with component-wise products and blending. Only the blend factor of Lerp is
 * clamped; products are not, so a factor above 1 can push components out of range.
 */
#pragma once

#include <glm/vec4.hpp>

namespace engine {

// Linear RGBA colour with components in 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }

    glm::vec4 ToVec4() const { return {r, g, b, a}; }
    static Color Lerp(const Color& a, const Color& b, float t);
    Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    // Scales alpha too, so k = 0.5 also halves the opacity.
    Color operator*(float k) const { return {r * k, g * k, b * k, a * k}; }
    friend bool operator==(const Color&, const Color&) = default;
};

// With t clamped, the result stays between a and b: red from 0 to 1 gives 0.25 at t = 0.25, and 1
// at t = 3.
inline Color Color::Lerp(const Color& a, const Color& b, float t) {
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

}  // namespace engine
