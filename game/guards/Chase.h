#pragma once

// Action: run the guard's path agent after the victim, aiming where the victim will be, and
// swing at it when it is within reach. Runs until the victim is gone; ending it stops the
// agent, gives it back its own settings and forgets the victim.

#include "engine/bt/Task.h"
#include "game/guards/SharedVariables.h"

namespace game {

class Chase : public engine::Action {
public:
    SharedCharacter victim;
    SharedAIPath aiPath;
    SharedCharacterAI characterAI;
    float chasePathUpdate = 0.1f;
    float chaseStoppingDistance = 0.1f;
    float chaseSlowdownTime = 0.f;

    void Reflect(engine::FieldVisitor& v) override;
    void OnStart() override;
    engine::TaskStatus OnUpdate() override;
    void OnEnd() override;

private:
    // The agent's own settings while the chase overrides them.
    float cachedPathUpdate = 0;
    float cachedStoppingDistance = 0;
    float cachedSlowdownTime = 0;
    bool cached_ = false;
};

}  // namespace game
