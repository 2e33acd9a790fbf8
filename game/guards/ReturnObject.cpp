/*
 * Works as a two-leg errand chosen anew on each update: empty-handed, the guard walks to the
 * object and picks it up; carrying, it walks to the object's start position and puts it down. Near
 * either goal it stops and turns until it faces the spot. The put-down finishes in a callback from
 * the holder, which may come after the task has ended, so that subscription is kept apart from
 * OnEnd.
 */
#include "game/guards/ReturnObject.h"

#include "engine/core/Time.h"
#include "engine/nav/NavAgent.h"
#include "game/core/Vector2Extentions.h"
#include "game/guards/GuardTaskUtils.h"
#include "game/player/Holder.h"

namespace game {

namespace {
// Angle in degrees between two directions, both laid flat on the ground.
float FlatAngle(engine::Vector3 a, engine::Vector3 b) {
    // Without the heights, an object on a shelf straight ahead still counts as faced.
    a.y = 0;
    b.y = 0;
    return engine::math::Angle(a, b);
}
}  // namespace

// The holder must not keep a callback into a destroyed task.
ReturnObject::~ReturnObject() {
    StopListening();
}

void ReturnObject::Reflect(engine::FieldVisitor& v) {
    Action::Reflect(v);
    v("holdableObject", holdableObject);
    v("characterAI", characterAI);
    v("holdDistance", holdDistance);
    v("holdAngle", holdAngle);
}

void ReturnObject::OnStart() {
    CharacterAI* ai = guard_tasks::GuardOf(*this, characterAI);
    Character* guard = ai ? ai->GetCharacter() : nullptr;
    holder = guard ? guard->GetHolder() : nullptr;
    aiPath = ai ? ai->GetAgent() : nullptr;
    if (aiPath) aiPath->maxSpeed = ai->HoldSpeed();
}

engine::TaskStatus ReturnObject::OnUpdate() {
    HoldableObject* object = holdableObject.GetValue().Get();
    if (!object || !holder) return engine::TaskStatus::Failure;

    const engine::Vector3 guardPosition = GetTransform()->Position();
    const bool carrying = holder->IsHolding();
    // Picking up switches the goal by itself on the next update, with no stage to store.
    const engine::Vector3 target =
        carrying ? object->StartTRSData().position : object->GetTransform()->Position();
    if (aiPath) aiPath->SetDestination(target);
    const float dist = Vector2Extentions::Distance2D(guardPosition, target);
    const engine::Vector3 toTarget = target - guardPosition;

    if (dist < holdDistance.GetValue()) {
        if (aiPath) aiPath->SetDestination(aiPath->GetTransform()->Position());
        // Outside holdAngle nothing is picked up or put down; Face below keeps turning the guard
        // until it fits.
        if (FlatAngle(toTarget, GetTransform()->Forward()) <= holdAngle.GetValue()) {
            if (carrying) {
                holder->Release(true);
                // A put-down the holder refused (its locks) is tried again next update.
                if (holder->IsPutDownPending()) {
                    // Drops an earlier subscription before the new one, so OnReturned is never
                    // added twice.
                    StopListening();
                    listening_ = holder;
                    holder->onRelease.Add(this, &ReturnObject::OnReturned);
                    // With the object forgotten, the next update returns Failure, while the
                    // callback still waits for the release.
                    holdableObject.SetValue(nullptr);
                }
            } else if (holder->IsCanHold().IsAllow() && !holder->IsPickUpPending()) {
                holder->Hold(object);
            }
        }
    }
    Face(dist, toTarget);
    return engine::TaskStatus::Running;
}

void ReturnObject::Face(float distance, const engine::Vector3& toTarget) {
    CharacterAI* ai = guard_tasks::GuardOf(*this, characterAI);
    Character* guard = ai ? ai->GetCharacter() : nullptr;
    if (!guard) return;
    if (distance < holdDistance.GetValue()) {
        if (aiPath) aiPath->SetDestination(aiPath->GetTransform()->Position());
        // The guard's own turning follows its walk; here the task turns it to the target.
        if (guard->IsCanRotate.IsAllow()) guard->IsCanRotate.Disallow(this);
        const engine::Vector3 flat{toTarget.x, 0, toTarget.z};
        // Straight above or below the target there is no flat direction to look along, so the
        // rotation stays.
        if (glm::dot(flat, flat) > 1e-12f) {
            engine::Transform* t = GetTransform();
            // Covers a share of the remaining turn: 0.02 s at a rotationSpeed of 5 gives a tenth.
            t->SetRotation(engine::math::Lerp(t->Rotation(), engine::math::LookRotation(flat),
                                              engine::Time::DeltaTime() * ai->rotationSpeed));
        }
    } else if (!guard->IsCanRotate.IsAllow()) {
        guard->IsCanRotate.Allow(this);
    }
}

// Lifts the turning lock that Face may have set, as the task can end while the guard is still near
// its goal.
void ReturnObject::OnEnd() {
    CharacterAI* ai = guard_tasks::GuardOf(*this, characterAI);
    if (Character* guard = ai ? ai->GetCharacter() : nullptr) guard->IsCanRotate.Allow(this);
}

void ReturnObject::OnReturned(HoldableObject* object) {
    // One release is enough: later ones by the same holder must not send objects back.
    StopListening();
    if (!object) return;
    // Comes before onInstallObject, so its listeners run after the object has been returned.
    object->ReturnToStartPos();
    if (!object->onInstallObject.Empty()) object->onInstallObject.Invoke();
}

void ReturnObject::StopListening() {
    // A holder that no longer exists gives null here, so calling this again or late does nothing.
    if (Holder* h = listening_.Get()) h->onRelease.Remove(this, &ReturnObject::OnReturned);
    listening_ = nullptr;
}

TIPTOE_TASK(ReturnObject);

}  // namespace game
