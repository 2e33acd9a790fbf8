#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/core/ModalPause.h"

namespace engine {
class Animator;
}  // namespace engine

namespace game {

class ReducedMotionFade;

// The options panel's visibility: each Switch() plays its show or its hide animation (a
// slide; with reduced motion the fade shows the sheet fading in place instead). While it is
// showing, the game stands still behind it (its animator should run on unscaled time).
class OptionsPanel : public engine::Behaviour {
public:
    engine::Ref<engine::Animator> anim;   // triggers "Show" and "Hide"
    engine::Ref<ReducedMotionFade> fade;  // optional
    bool IsShowing = false;

    void Switch();

    void Reflect(engine::FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    ModalPause pause_{this};
};

}  // namespace game
