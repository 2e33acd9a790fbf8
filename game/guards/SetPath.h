#pragma once

// Action: the patrol. Walks the guard with its path agent to the start of its waypoint spline,
// then hands over to the spline mover and the patrol controller until the tree stops it. A
// guard without a path walks back to its post (where it stood when the level began) and plays
// its patrol's node events there.

#include "engine/bt/Task.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/guards/SharedVariables.h"

namespace game {

class SplineMoveController;

class SetPath : public engine::Action {
public:
    SharedCharacterAI characterAI;
    SharedSplineMove mover;
    SharedAIPath agent;
    float minDistanceToStartPath = 0.5f;

    void Reflect(engine::FieldVisitor& v) override;
    void OnAwake() override;
    void OnStart() override;
    engine::TaskStatus OnUpdate() override;
    void OnEnd() override;

    // Whether the spline mover has taken over from the path agent.
    bool IsRunning() const { return isRunning; }

private:
    void StandAtPost();

    engine::Ref<engine::PathManager> path;
    engine::Vector3 post{0, 0, 0};
    engine::Ref<SplineMoveController> splineMoveController;
    bool isRunning = false;
};

}  // namespace game
