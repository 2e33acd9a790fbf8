#pragma once

// Fits its rectangle inside the window's safe area (clear of notches and rounded corners) and,
// with aboveBanner, above the band kept for a banner, so that no control sits under it.
// Put it on a full-screen panel directly under the canvas; its children then stay visible.

#include "engine/core/Component.h"

namespace engine {

class SafeArea : public Behaviour {
public:
    void Apply();
    void Awake() override { Apply(); }
    void LateUpdate() override { Apply(); }
    void Reflect(FieldVisitor& v) override;

    bool aboveBanner = false;
};

}  // namespace engine
