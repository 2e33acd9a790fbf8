/*
 * Stores a rectangle as corner and size and derives its edges on demand, with yMin as the bottom
 * edge.
 */
#pragma once

#include "engine/core/Math.h"

namespace engine {

// An axis-aligned rectangle: its lower-left corner and its size.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 Min() const { return {x, y}; }
    Vector2 Max() const { return {x + width, y + height}; }
    Vector2 Size() const { return {width, height}; }
    Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(const Vector2& p) const {
        // All four edges count as inside, so a point on a shared edge belongs to both neighbours.
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
    static Rect MinMax(Vector2 min, Vector2 max) {
        // The corners are not sorted; swapped ones give a negative size, which contains no point.
        return {min.x, min.y, max.x - min.x, max.y - min.y};
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace engine
