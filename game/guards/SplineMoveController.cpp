/*
 * Ties a guard's node settings to its spline mover and, when there is no path, fires the node
 * notifications itself. Awake leads to Init, which sizes the mover's `events` list and lets each
 * set entry of `splineEvents` attach its own settings to it. On a path the mover drives what
 * follows; without one, each start launches PathSimulation, which invokes the same list in index
 * order. The mover's paused state links the two sides: an event that pauses it holds the
 * simulation at that node.
 */
#include "game/guards/SplineMoveController.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/spline/PathManager.h"
#include "engine/spline/splineMove.h"
#include "game/guards/CharacterAI.h"
#include "game/guards/SplineNodeSettings.h"
#include "game/player/Character.h"

namespace game {

namespace math = engine::math;

void SplineMoveController::NodeSettings::Init(SplineMoveController* moveController,
                                              engine::splineMove* sm) {
    if (!events.empty()) {
        auto own = std::make_shared<SplineNodeSettings>();
        own->events = events;
        nodeSettings = std::move(own);
    }
    if (!nodeSettings) return;
    // SplineNodeSettings::Init writes this guard's controller, mover and index into the object, so
    // a shared asset must be copied before it is set up.
    nodeSettings = nodeSettings->Clone();
    nodeSettings->Init(moveController, sm, nodeIndex);
}

void SplineMoveController::NodeSettings::Reflect(engine::FieldVisitor& v) {
    v("nodeIndex", nodeIndex);
    v("nodeSettings", nodeSettings);
    v("events", events);
}

void SplineMoveController::Init() {
    if (inited) return;
    startRotation = GetTransform()->Rotation();
    engine::splineMove* mover = spMove.Get();
    const std::string name = GetSceneObject() ? GetSceneObject()->GetName() : std::string();
    if (!mover) {
        engine::Log::Error("SplineMoveController on '" + name + "': spMove: no mover to control");
        return;
    }

    // A start attempt or a stop ends whatever the controller was doing at a node.
    mover->onMoveStart.Add(engine::Delegate<void()>([this] { StopAllRoutines(); }, this));
    mover->onMoveStop.Add(engine::Delegate<void()>([this] { StopAllRoutines(); }, this));

    const bool simulation = !mover->pathContainer || mover->pathContainer->Count() == 0;
    if (simulation) {
        if (splineEvents.empty()) return;
        // With no path nodes to refer to, the position in the list becomes the index: entry 2
        // listens to events[2], which the simulation invokes third.
        for (size_t i = 0; i < splineEvents.size(); ++i)
            splineEvents[i].nodeIndex = static_cast<int>(i);
        // After the stop above: every start attempt begins a fresh simulation.
        mover->onMoveStart.Add(
            engine::Delegate<void()>([this] { StartRoutine(PathSimulation()); }, this));
    }

    const size_t nodes =
        simulation ? splineEvents.size() : static_cast<size_t>(mover->pathContainer->Count());
    // Only ever grows the list, e.g. from 1 to 3 for three entries; an entry whose index has no
    // slot would attach nothing.
    if (mover->events.size() < nodes) mover->events.resize(nodes);

    for (size_t i = 0; i < splineEvents.size(); ++i) {
        if (!splineEvents[i].IsSet()) {
            engine::Log::Error("SplineMoveController on '" + name + "': splineEvents[" +
                               std::to_string(i) + "].nodeSettings: not set");
            continue;
        }
        splineEvents[i].Init(this, mover);
    }
    inited = true;
}

engine::Routine SplineMoveController::PathSimulation() {
    engine::Transform* guard = GetTransform();
    // Each frame covers a fraction of the turn that is left (speed 5 at 0.02 s gives a tenth), so
    // the turn slows towards its end; the 0.2 limit ends the loop and the assignment after it
    // closes the gap.
    while (math::Angle(guard->Rotation(), startRotation) > 0.2f) {
        Character* character = characterAI ? characterAI->GetCharacter() : nullptr;
        if (!character) break;  // nobody to give a turning speed: face the start at once
        guard->SetRotation(math::Lerp(guard->Rotation(), startRotation,
                                      character->RotationSpeed() * engine::Time::DeltaTime()));
        co_await engine::NextFrame();
    }
    guard->SetRotation(startRotation);
    if (spMove) spMove->Resume();

    for (;;) {
        for (size_t i = 0; i < splineEvents.size(); ++i) {
            // Fetched anew for each node, because the mover may have gone during a wait.
            engine::splineMove* mover = spMove.Get();
            if (!mover) co_return;
            if (i < mover->events.size()) mover->events[i].Invoke();
            while (spMove && spMove->IsPaused()) co_await engine::NextFrame();
        }
        // Without this wait, a round in which no event pauses the mover would spin forever within
        // one frame.
        co_await engine::NextFrame();
    }
}

void SplineMoveController::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("spMove", spMove);
    v("splineEvents", splineEvents);
    v("characterAI", characterAI);
}

void SplineMoveController::Awake() {
    Init();
}

void SplineMoveController::OnDisable() {
    StopAllRoutines();
}

TIPTOE_COMPONENT(SplineMoveController);
TIPTOE_REQUIRED_REFERENCES(SplineMoveController, "spMove", "characterAI");

}  // namespace game
