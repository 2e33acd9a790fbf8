#pragma once

#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {

class MeshRenderer;

// Draws a coloured rim of `outlineWidth` pixels around the renderers of its object and its
// children while enabled (the highlight of things the player can pick up). The renderers are
// collected when it is first drawn and again on Refresh(), after renderers were added,
// removed or switched.
class Outline : public Behaviour {
public:
    void Refresh();
    const std::vector<Ref<MeshRenderer>>& Renderers();

    void Reflect(FieldVisitor& v) override;

    Color outlineColor = Color::White();
    float outlineWidth = 4;  // pixels

private:
    std::vector<Ref<MeshRenderer>> renderers_;
    bool collected_ = false;
};

}  // namespace engine
