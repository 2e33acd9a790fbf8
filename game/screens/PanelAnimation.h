#pragma once

#include "engine/core/Component.h"

namespace game {

// The show and hide motion of a screen: switched on, it fades in and settles from a slightly
// smaller size; Hide() fades it out and then switches its object off. It runs on unscaled time,
// so it also plays while the game is paused. With reduced motion it only fades. Needs a CanvasGroup
// on the same object for the fade (added when missing).
class PanelAnimation : public engine::Behaviour {
public:
    float duration = 0.22f;   // seconds of unscaled time
    float startScale = 0.9f;  // size it grows from

    void Hide();
    bool IsHiding() const { return hiding_; }

    void Reflect(engine::FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void Apply(float shown);

    float shown_ = 1;  // 0 hidden .. 1 fully shown
    bool hiding_ = false;
};

}  // namespace game
