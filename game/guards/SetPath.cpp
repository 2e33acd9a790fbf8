#include "game/guards/SetPath.h"

#include "engine/nav/NavAgent.h"
#include "game/core/Vector2Extentions.h"
#include "game/guards/GuardTaskUtils.h"
#include "game/guards/SplineMoveController.h"

namespace game {

namespace {
engine::NavAgent* AgentOf(const SharedAIPath& agent, const CharacterAI* ai) {
    if (engine::NavAgent* a = agent.GetValue().Get()) return a;
    return ai ? ai->GetAgent() : nullptr;
}

// The bound mover, else the one on the guard's own object.
engine::splineMove* MoverOf(const engine::Task& task, const SharedSplineMove& mover) {
    if (engine::splineMove* m = mover.GetValue().Get()) return m;
    return task.GetComponent<engine::splineMove>();
}
}  // namespace

void SetPath::Reflect(engine::FieldVisitor& v) {
    Action::Reflect(v);
    v("characterAI", characterAI);
    v("mover", mover);
    v("agent", agent);
    v("minDistanceToStartPath", minDistanceToStartPath);
}

void SetPath::OnAwake() {
    post = GetTransform()->Position();
    CharacterAI* ai = guard_tasks::GuardOf(*this, characterAI);
    engine::splineMove* m = MoverOf(*this, mover);
    if (!m) return;
    if (ai) m->speed = ai->patrolSpeed;
    m->ResetToStart();
    path = m->pathContainer;
    splineMoveController = m->GetComponent<SplineMoveController>();
}

void SetPath::OnStart() {
    CharacterAI* ai = guard_tasks::GuardOf(*this, characterAI);
    engine::NavAgent* a = AgentOf(agent, ai);
    engine::splineMove* m = MoverOf(*this, mover);
    if (a) {
        a->SetEnabled(true);
        if (ai) a->maxSpeed = ai->patrolSpeed;
    }
    isRunning = false;
    if (m) {
        if (ai) m->speed = ai->patrolSpeed;
        m->moveToPath = true;
        m->reverse = false;
    }
    if (!path) StandAtPost();
}

void SetPath::StandAtPost() {
    CharacterAI* ai = guard_tasks::GuardOf(*this, characterAI);
    engine::NavAgent* a = AgentOf(agent, ai);
    const engine::Vector3 at = GetTransform()->Position();
    // A guard that left its post (to carry a thing back, to chase) walks back to it first;
    // otherwise it would stand for ever wherever it put the thing down.
    if (Vector2Extentions::Distance2D(post, at) > minDistanceToStartPath) {
        if (a) a->SetDestination(post);
        return;
    }
    if (a) a->SetDestination(at);
    // The mover reports the missing path and the patrol controller plays the node events on
    // the spot, after turning back to the post's facing.
    if (engine::splineMove* m = MoverOf(*this, mover)) m->StartMove();
    if (splineMoveController) splineMoveController->SetEnabled(true);
    isRunning = true;
}

engine::TaskStatus SetPath::OnUpdate() {
    if (isRunning) return engine::TaskStatus::Running;
    if (!path) {
        StandAtPost();
        return engine::TaskStatus::Running;
    }
    engine::splineMove* m = MoverOf(*this, mover);
    if (!m) return engine::TaskStatus::Running;

    const std::vector<engine::Transform*> waypoints = path->GetWaypoints();
    CharacterAI* ai = guard_tasks::GuardOf(*this, characterAI);
    engine::NavAgent* a = AgentOf(agent, ai);
    // A start index outside the path has no point to walk to: the mover takes over at once.
    if (m->startPoint >= 0 && m->startPoint < static_cast<int>(waypoints.size())) {
        const engine::Vector3 start = waypoints[static_cast<size_t>(m->startPoint)]->Position();
        if (Vector2Extentions::Distance2D(start, GetTransform()->Position()) >
            minDistanceToStartPath) {
            if (a) a->SetDestination(start);
            return engine::TaskStatus::Running;
        }
    }
    if (a) a->SetEnabled(false);
    if (splineMoveController) splineMoveController->SetEnabled(true);
    m->StopAllRoutines();
    m->StartMove();
    isRunning = true;
    return engine::TaskStatus::Running;
}

void SetPath::OnEnd() {
    CharacterAI* ai = guard_tasks::GuardOf(*this, characterAI);
    if (engine::splineMove* m = MoverOf(*this, mover)) m->Stop();
    if (engine::NavAgent* a = AgentOf(agent, ai)) {
        a->SetEnabled(true);
        // Whatever comes next must not find the agent still heading for the patrol's start.
        a->SetDestination(a->GetTransform()->Position());
    }
    if (splineMoveController) splineMoveController->SetEnabled(false);
    isRunning = false;
}

TIPTOE_TASK(SetPath);

}  // namespace game
