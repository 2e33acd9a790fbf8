#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/core/ModalPause.h"

namespace engine {
class Animator;
class CanvasGroup;
class RectTransform;
}  // namespace engine

namespace game {

// The options panel's visibility: each Switch() plays its show or its hide animation. While it
// is showing, the game stands still behind it (its animator should run on unscaled time). With
// reduced motion the sheet fades in and out in place instead of sliding: the animator still
// follows the switches, so turning the setting off mid-way leaves it in the right state, but
// after the animators have run the sheet is put in place and faded.
class OptionsPanel : public engine::Behaviour {
public:
    engine::Ref<engine::Animator> anim;        // triggers "Show" and "Hide"
    engine::Ref<engine::RectTransform> sheet;  // what slides
    engine::Ref<engine::CanvasGroup> fade;     // fades the sheet with reduced motion
    float fadeTime = 0.2f;                     // seconds of unscaled time
    float hiddenY = -3000;                     // where the hidden sheet waits, out of sight
    bool IsShowing = false;

    void Switch();

    void Reflect(engine::FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    // After the animators: the fade in place of the slide.
    void LateUpdate() override;

private:
    ModalPause pause_{this};
    float shown_ = 0;
};

}  // namespace game
