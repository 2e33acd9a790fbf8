#pragma once

// A guard's patrol controller: attaches per-node settings to the spline mover's node
// notifications and runs their events as routines of this component while it is enabled.
// Without a path the guard stands where it is and plays its node events in a loop on the spot
// (PathSimulation), after turning back to the facing it had when the controller was set up.
//
// Every StartMove attempt and every Stop of the mover stops the controller's routines, as does
// disabling it: leaving the patrol cancels any wait or turn, and each new start in simulation
// mode starts the simulation afresh.

namespace engine {
class splineMove;
}

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "game/guards/SplineNodeSettings.h"

namespace game {

class CharacterAI;
class SplineMoveController : public engine::Behaviour {
public:
    // The settings of one node: a shared settings asset, or the node's own list of events
    // written in the level (a wait or a turn tuned for this guard alone), which then wins.
    struct NodeSettings {
        int nodeIndex = 0;
        std::shared_ptr<SplineNodeSettings> nodeSettings;
        std::vector<SplineNodeSettings::EventSlot> events;

        bool IsSet() const { return nodeSettings || !events.empty(); }
        // Replaces nodeSettings with a private copy (of the own events when there are any) and
        // sets the copy up on the node.
        void Init(SplineMoveController* moveController, engine::splineMove* spMove);
        void Reflect(engine::FieldVisitor& v);
    };

    // Runs once: remembers the facing, hooks the mover and sets up every node's settings.
    // A guard without a path and without node settings gets nothing attached.
    void Init();
    engine::Routine PathSimulation();
    bool IsInited() const { return inited; }

    void Reflect(engine::FieldVisitor& v) override;
    // Runs Init.
    void Awake() override;
    // Does nothing; the set-up happened in Awake.
    void Start() override {}
    // Stops every routine of the controller (node events, the simulation).
    void OnDisable() override;

    engine::Ref<engine::splineMove> spMove;
    std::vector<NodeSettings> splineEvents;
    engine::Ref<CharacterAI> characterAI;
    engine::Quaternion startRotation{1, 0, 0, 0};
    bool inited = false;
};

}  // namespace game
