#pragma once

// Action: fire the guard's gun at the victim and run until the shot and its reload are over.

#include "engine/bt/Task.h"
#include "game/guards/SharedVariables.h"

namespace game {

class ShootAction : public engine::Action {
public:
    SharedCharacter victim;
    SharedShooter shooter;

    void Reflect(engine::FieldVisitor& v) override;
    void OnStart() override;
    engine::TaskStatus OnUpdate() override;
};

}  // namespace game
