#pragma once

#include "engine/core/Reflection.h"

namespace engine {

// Where content sits in a rectangle: text in its label, children in a layout group.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// Fraction along x (0 left .. 1 right) and from the top (0 upper .. 1 lower).
inline float AnchorFractionX(TextAnchor a) {
    return (static_cast<int>(a) % 3) * 0.5f;
}
inline float AnchorFractionFromTop(TextAnchor a) {
    return (static_cast<int>(a) / 3) * 0.5f;
}

}  // namespace engine

TIPTOE_ENUM(engine::TextAnchor, {"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2},
            {"MiddleLeft", 3}, {"MiddleCenter", 4}, {"MiddleRight", 5}, {"LowerLeft", 6},
            {"LowerCenter", 7}, {"LowerRight", 8})
