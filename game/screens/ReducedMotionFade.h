#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class CanvasGroup;
class RectTransform;
}  // namespace engine

namespace game {

// What players who asked for reduced motion see in place of a slide: the sliding part stands
// where it is shown and fades in and out there. The slide's animator keeps following the
// screen's state (so turning the setting off mid-way leaves everything right); this runs after
// the animators and overrides their position. Without reduced motion it only keeps the part
// fully opaque.
class ReducedMotionFade : public engine::Behaviour {
public:
    engine::Ref<engine::RectTransform> target;  // what slides
    engine::Ref<engine::CanvasGroup> group;     // what fades
    float fadeTime = 0.2f;                      // seconds of unscaled time
    float shownY = 0;                           // where the target stands while shown
    float hiddenY = -3000;                      // where it waits, out of sight, while hidden

    void SetShown(bool value) { shown_ = value; }
    bool IsShown() const { return shown_; }

    void Reflect(engine::FieldVisitor& v) override;
    // After the animators.
    void LateUpdate() override;

private:
    bool shown_ = false;
    float amount_ = 0;  // 0 hidden .. 1 shown
};

}  // namespace game
