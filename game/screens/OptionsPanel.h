#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Animator;
}

namespace game {

// The options panel's visibility: each Switch() plays its show or its hide animation.
class OptionsPanel : public engine::Behaviour {
public:
    engine::Ref<engine::Animator> anim;  // triggers "Show" and "Hide"
    bool IsShowing = false;

    void Switch();

    void Reflect(engine::FieldVisitor& v) override;
};

}  // namespace game
