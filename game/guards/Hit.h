#pragma once

// Action placeholders for a guard's blow: both succeed at once. The blow itself is started by
// the chase through CharacterAI::Hit, so trees may use these only as markers.

#include "engine/bt/Task.h"
#include "engine/core/Ref.h"
#include "game/guards/SharedVariables.h"

namespace game {

class Hit : public engine::Action {
public:
    engine::Ref<CharacterAI> characterAI;

    void Reflect(engine::FieldVisitor& v) override;
    void OnStart() override {}
    engine::TaskStatus OnUpdate() override { return engine::TaskStatus::Success; }
};

class PerformHit : public engine::Action {
public:
    SharedCharacter victim;
    SharedCharacterAI characterAI;

    void Reflect(engine::FieldVisitor& v) override;
    void OnStart() override {}
};

}  // namespace game
