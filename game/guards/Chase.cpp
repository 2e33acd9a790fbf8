/*
 * Steers the guard's agent after a victim and triggers the blow through CharacterAI::Hit. OnStart
 * saves three agent settings and puts the chase's own in place, OnUpdate picks a new destination
 * each time, and OnEnd puts the saved values back. The agent and the guard are looked up afresh in
 * each of these steps.
 */
#include "game/guards/Chase.h"

#include "engine/nav/NavAgent.h"
#include "game/core/Vector2Extentions.h"
#include "game/guards/GuardTaskUtils.h"
#include "game/guards/Vector3Math.h"

namespace game {

namespace {
// The agent set on the task wins; the guard's own is the fallback, and none is a valid answer that
// callers test for.
engine::NavAgent* AgentOf(const SharedAIPath& aiPath, const CharacterAI* ai) {
    if (engine::NavAgent* agent = aiPath.GetValue().Get()) return agent;
    return ai ? ai->GetAgent() : nullptr;
}
}  // namespace

void Chase::Reflect(engine::FieldVisitor& v) {
    Action::Reflect(v);
    v("victim", victim);
    v("aiPath", aiPath);
    v("characterAI", characterAI);
    v("chasePathUpdate", chasePathUpdate);
    v("chaseStoppingDistance", chaseStoppingDistance);
    v("chaseSlowdownTime", chaseSlowdownTime);
}

void Chase::OnStart() {
    CharacterAI* ai = guard_tasks::GuardOf(*this, characterAI);
    engine::NavAgent* agent = AgentOf(aiPath, ai);
    if (!agent) return;
    cachedPathUpdate = agent->repathRate;
    cachedStoppingDistance = agent->endReachedDistance;
    cachedSlowdownTime = agent->slowdownTime;
    // Tells OnEnd that the saved values are real; without an agent at the start they would be
    // stale or zero.
    cached_ = true;
    agent->repathRate = chasePathUpdate;
    agent->endReachedDistance = chaseStoppingDistance;
    agent->slowdownTime = chaseSlowdownTime;
    // maxSpeed is not among the values OnEnd puts back. It also feeds the intercept point in
    // OnUpdate.
    if (Character* guard = ai ? ai->GetCharacter() : nullptr)
        agent->maxSpeed = guard->moveSpeed * (guard->IsKnockDown() ? guard->knockDownMult : 1.f);
}

engine::TaskStatus Chase::OnUpdate() {
    Character* target = victim.GetValue().Get();
    if (!target) return engine::TaskStatus::Failure;
    CharacterAI* ai = guard_tasks::GuardOf(*this, characterAI);
    const engine::Vector3 guardPosition = GetTransform()->Position();
    const engine::Vector3 targetPosition = target->GetTransform()->Position();

    const float distance = Vector2Extentions::Distance2D(targetPosition, guardPosition);
    if (engine::NavAgent* agent = AgentOf(aiPath, ai)) {
        // The lower bound avoids dividing by a distance of almost zero. With the victim at x = 0,
        // the guard at x = 0.5 and a strike distance of 0.8, the destination becomes x = 0.8.
        if (ai && distance <= ai->hitStopDistance && distance > 1e-4f) {
            // At its strike distance it stops and strikes; nearer (the victim walked into it)
            // it backs off to it, so the guard never stands inside its victim.
            engine::Vector3 away = guardPosition - targetPosition;
            away.y = 0;
            agent->SetDestination(targetPosition + away / distance * ai->hitStopDistance);
        } else {
            // The victim's speed along where it faces: a victim turning on the spot is not led.
            const engine::Vector3 targetVelocity =
                target->GetTransform()->Forward() * glm::length(target->Velocity());
            agent->SetDestination(Vector3Math::GetInterceptPoint(guardPosition, agent->maxSpeed,
                                                                 targetPosition, targetVelocity));
        }
    }
    // By default the swing starts below 2, well before the guard stops at 0.8, so it can strike
    // while still running. Repeated calls during a blow are ignored by Hit.
    if (ai && distance < ai->hitDistance) ai->Hit();
    return engine::TaskStatus::Running;
}

void Chase::OnEnd() {
    CharacterAI* ai = guard_tasks::GuardOf(*this, characterAI);
    if (engine::NavAgent* agent = AgentOf(aiPath, ai)) {
        if (cached_) {
            agent->repathRate = cachedPathUpdate;
            agent->endReachedDistance = cachedStoppingDistance;
            agent->slowdownTime = cachedSlowdownTime;
        }
        // Its own position as destination halts the agent, even when no settings were saved.
        agent->SetDestination(agent->GetTransform()->Position());
    }
    cached_ = false;
    // With the victim cleared, OnUpdate fails until a new one is set.
    victim.SetValue(nullptr);
}

TIPTOE_TASK(Chase);

}  // namespace game
