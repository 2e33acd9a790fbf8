#pragma once

// Condition: the character carries something.

#include "engine/bt/Task.h"
#include "game/guards/SharedVariables.h"

namespace game {

class IsCharacterHold : public engine::Conditional {
public:
    SharedCharacter character;

    void Reflect(engine::FieldVisitor& v) override;
    engine::TaskStatus OnUpdate() override;
};

}  // namespace game
