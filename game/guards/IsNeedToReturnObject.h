#pragma once

// Condition: the object given to this guard to carry back is lying loose, or is already in
// this guard's hands (and not in anyone else's).

#include "engine/bt/Task.h"
#include "game/guards/SharedVariables.h"

namespace game {

class IsNeedToReturnObject : public engine::Conditional {
public:
    SharedHoldableObject holdableObject;
    SharedCharacterAI characterAI;

    void Reflect(engine::FieldVisitor& v) override;
    engine::TaskStatus OnUpdate() override;
};

}  // namespace game
