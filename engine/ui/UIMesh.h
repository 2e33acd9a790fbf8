#pragma once

// The triangles a graphic hands to the UI renderer: positions in screen pixels, texture
// coordinates, colours with straight alpha. One texture per batch; the renderer splits the
// list where the texture changes.

#include <cstdint>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Math.h"

namespace engine {

struct UIVertex {
    Vector2 position;
    Vector2 uv;
    Color color;
};

struct UIMesh {
    std::vector<UIVertex> vertices;
    std::vector<std::uint32_t> indices;

    void Clear() { vertices.clear(), indices.clear(); }
    // Corners in order bottom-left, top-left, top-right, bottom-right.
    void AddQuad(const UIVertex (&corners)[4]);
    // A fan around vertex `first` over the following `count` vertices.
    void AddFan(std::uint32_t first, std::uint32_t count);
};

}  // namespace engine
