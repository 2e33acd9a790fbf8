#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reaction.h"
#include "engine/core/Ref.h"

namespace engine {
class Animator;
}

namespace game {

// One life icon of the lives display, lit or not.
class LivePanel : public engine::Behaviour {
public:
    engine::Reaction onActivate;
    engine::Reaction onDisactivate;
    engine::Ref<engine::Animator> animator;  // bool "Active"

    void Activate();
    void Disactivate();
    void SetActive(bool mode) { mode ? Activate() : Disactivate(); }

    void Reflect(engine::FieldVisitor& v) override;
};

}  // namespace game
