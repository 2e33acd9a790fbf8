/*
 * Runs a guard's blow, sight list, body turning and cone colour from signals raised by other
 * components. Awake finds the neighbouring parts and registers callbacks on the holder, the field
 * of view and the animator. A blow passes through Hit, which caches the victim, locks the holder
 * and starts the animation, and then HitInvoke, which the animation signals call to unlock the
 * holder and strike. Both share isHitting_ and cachedTarget_; Update reads the flag to choose the
 * cone's colour, and LateUpdate reads both to choose the facing.
 */
#include "game/guards/CharacterAI.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/Haptics.h"
#include "engine/bt/BehaviorTree.h"
#include "engine/bt/Task.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavAgent.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/audio/AudioManager.h"
#include "game/core/PlayerSettings.h"
#include "game/core/Vector2Extentions.h"
#include "game/guards/Chase.h"
#include "game/guards/ConePalette.h"
#include "game/guards/FieldOfViewVisualization.h"
#include "game/guards/Shooter.h"
#include "game/player/AnimatorEventReceiver.h"
#include "game/player/Character.h"
#include "game/player/Holder.h"
#include "game/player/StateBehaviourEvent.h"

namespace game {

void CharacterAI::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("rotationSpeed", rotationSpeed);
    v("hitSpeed", hitSpeed);
    v("hitDistance", hitDistance);
    v("hitStopDistance", hitStopDistance);
    v("patrolSpeed", patrolSpeed);
    v("holdSpeedEqualMoveSpeed", holdSpeedEqualMoveSpeed);
    v("holdSpeed", holdSpeed);
    v("eventReceiver", eventReceiver);
    v("fieldOfViewVisualization", fieldOfViewVisualization);
    v("colorSeePlayer", colorSeePlayer);
    v("colorNotSeePlayer", colorNotSeePlayer);
    v("behaviourTree", behaviourTree);
    v("visualizationRenderer", visualizationRenderer);
    v("hitSound", hitSound);
}

engine::NavAgent* CharacterAI::GetAgent() const {
    return agent_.Get();
}
Character* CharacterAI::GetCharacter() const {
    return character_.Get();
}
Character* CharacterAI::CachedTarget() const {
    return cachedTarget_.Get();
}

// Prefers the holder the character knows and falls back to the one found in Awake, which covers
// calls made before the character has looked up its own parts.
Holder* CharacterAI::OwnHolder() const {
    if (Character* c = GetCharacter())
        if (Holder* h = c->GetHolder()) return h;
    return holder_.Get();
}

engine::Animator* CharacterAI::OwnAnimator() const {
    if (Character* c = GetCharacter())
        if (engine::Animator* a = c->GetAnimator()) return a;
    return animator_.Get();
}

void CharacterAI::Awake() {
    agent_ = GetComponent<engine::NavAgent>();
    character_ = GetComponent<Character>();
    // The character may wake after this component: look up its parts the same way it does.
    holder_ = GetComponentInChildren<Holder>();
    animator_ = GetComponentInChildren<engine::Animator>();
    // The cone's renderer is sought on the field of view's own object first, then on the object of
    // its mesh filter. If neither has one the reference becomes none, and OnHold, OnRelease and
    // Update then do nothing.
    if (FieldOfViewVisualization* fov = fieldOfViewVisualization.Get()) {
        engine::MeshRenderer* renderer = fov->GetComponent<engine::MeshRenderer>();
        if (!renderer && fov->viewMeshFilter)
            renderer = fov->viewMeshFilter->GetComponent<engine::MeshRenderer>();
        visualizationRenderer = renderer;
    }

    if (Holder* holder = OwnHolder()) {
        holder->onHold.Add(this, &CharacterAI::OnHold);
        holder->onRelease.Add(this, &CharacterAI::OnRelease);
    }
    if (FieldOfViewVisualization* fov = fieldOfViewVisualization.Get()) {
        fov->onAddTarget.Add(this, &CharacterAI::OnAddTarget);
        fov->onRemoveTarget.Add(this, &CharacterAI::OnRemoveTarget);
    }

    // HitInvoke hangs on two signals of the same animation, the exit from the state and the "Hit"
    // event. Whichever comes first ends the blow; the second acts only if the victim is still
    // cached, that is, after a miss.
    if (engine::Animator* animator = OwnAnimator())
        if (auto* exitEvent = animator->GetBehaviour<StateBehaviourEvent>())
            exitEvent->onExitState.Add(this, &CharacterAI::HitInvoke);
    if (AnimatorEventReceiver* receiver = eventReceiver.Get())
        receiver->AddListener("Hit", engine::Delegate<void()>(this, &CharacterAI::HitInvoke));

    // These are starting values; Chase::OnStart sets maxSpeed again when a chase begins.
    if (engine::NavAgent* agent = GetAgent()) {
        if (Character* c = GetCharacter()) agent->maxSpeed = c->MoveSpeed();
        agent->rotationSpeed = rotationSpeed;
    }
}

void CharacterAI::OnDestroy() {
    if (Holder* holder = OwnHolder()) {
        holder->onHold.Remove(this, &CharacterAI::OnHold);
        holder->onRelease.Remove(this, &CharacterAI::OnRelease);
        // A blow cut short must not leave the guard's holder locked.
        if (isHitting_) holder->IsCanSwing().Allow(this);
    }
    if (FieldOfViewVisualization* fov = fieldOfViewVisualization.Get()) {
        fov->onAddTarget.Remove(this, &CharacterAI::OnAddTarget);
        fov->onRemoveTarget.Remove(this, &CharacterAI::OnRemoveTarget);
    }
}

// With the switch on, holdSpeed still serves as the fallback while there is no character.
float CharacterAI::HoldSpeed() const {
    if (!holdSpeedEqualMoveSpeed) return holdSpeed;
    Character* c = GetCharacter();
    return c ? c->MoveSpeed() : holdSpeed;
}

// Looks through the running tasks by type on each call, so no separate flag has to be kept in step
// with the tree. No tree counts as not chasing.
bool CharacterAI::IsChasing() const {
    engine::BehaviorTree* tree = behaviourTree.Get();
    if (!tree) return false;
    for (engine::Task* task : tree->GetActiveTasks())
        if (dynamic_cast<Chase*>(task)) return true;
    return false;
}

// Chase calls this on every update within reach, so the first test keeps a running blow from being
// restarted.
void CharacterAI::Hit() {
    if (isHitting_) return;
    // Cleared first, so the victim left over from a missed blow cannot be reused when the tree
    // names none now. An object that is not a Character also ends as none, and the return below
    // then comes before the holder is locked.
    cachedTarget_ = nullptr;
    if (engine::BehaviorTree* tree = behaviourTree.Get())
        if (engine::SharedVariable* victim = tree->GetVariable(kVictimVariable))
            cachedTarget_ = dynamic_cast<Character*>(victim->GetObject());
    if (!cachedTarget_) return;

    // The lock is taken under this guard's own pointer and must be released with the same one, by
    // HitInvoke or by OnDestroy.
    if (Holder* holder = OwnHolder()) holder->IsCanSwing().Disallow(this);
    if (engine::Animator* animator = OwnAnimator()) {
        animator->SetTrigger("Hit");
        animator->SetFloat("HitSpeed", hitSpeed);
    }
    // HitInvoke alone clears this flag, so further calls to Hit are ignored until an animation
    // signal arrives.
    isHitting_ = true;
}

// The flag and the holder's lock are released before the distance test, so a miss also leaves the
// guard free to swing again. With the default hitDistance of 2, a victim exactly 2 away is struck
// and one 2.1 away is missed.
void CharacterAI::HitInvoke() {
    isHitting_ = false;
    if (Holder* holder = OwnHolder()) holder->IsCanSwing().Allow(this);

    Character* target = cachedTarget_.Get();
    if (!target) return;
    if (Vector2Extentions::Distance2D(target->GetTransform()->Position(),
                                      GetTransform()->Position()) > hitDistance)
        return;  // missed; the other notification of this blow tries again

    if (engine::NavAgent* agent = GetAgent()) agent->SetDestination(GetTransform()->Position());
    // Forgotten before the strike, so the blow's second signal finds no victim and cannot strike
    // twice.
    cachedTarget_ = nullptr;
    target->Hit(false);
    if (AudioManager* audio = AudioManager::Instance()) {
        if (hitSound) audio->PlaySound(hitSound);
        audio->PlayVibration(engine::HapticType::HeavyImpact);
    }
}

void CharacterAI::OnHold(HoldableObject*) {
    if (engine::MeshRenderer* r = visualizationRenderer.Get()) r->SetEnabled(false);
}

void CharacterAI::OnRelease(HoldableObject*) {
    if (engine::MeshRenderer* r = visualizationRenderer.Get()) r->SetEnabled(true);
}

// References to destroyed characters are swept out on each arrival and departure. There is no
// duplicate test: a character reported twice gets two entries.
void CharacterAI::OnAddTarget(engine::Transform* target) {
    if (!target) return;
    Character* seen = target->GetComponent<Character>();
    if (!seen || seen == GetCharacter()) return;
    std::erase_if(seeCharacters_, [](const engine::Ref<Character>& c) { return !c; });
    seeCharacters_.emplace_back(seen);
}

void CharacterAI::OnRemoveTarget(engine::Transform* target) {
    std::erase_if(seeCharacters_, [](const engine::Ref<Character>& c) { return !c; });
    if (!target) return;
    Character* gone = target->GetComponent<Character>();
    if (!gone) return;
    // Takes out one entry, the earliest match, so two arrivals need two departures.
    auto it = std::find_if(seeCharacters_.begin(), seeCharacters_.end(),
                           [&](const engine::Ref<Character>& c) { return c.Get() == gone; });
    if (it != seeCharacters_.end()) seeCharacters_.erase(it);
}

// The colour is also refreshed while OnHold has the renderer switched off, so it is current when
// the cone comes back.
void CharacterAI::Update() {
    engine::MeshRenderer* renderer = visualizationRenderer.Get();
    if (!renderer || renderer->sharedMaterials.empty()) return;
    // A shooter's chase is its aim: the cone warns while a shot is on its way.
    const Shooter* shooter = GetComponent<Shooter>();
    const bool hunting = IsChasing() || isHitting_ || (shooter && shooter->IsShooting());
    PlayerSettings* settings = PlayerSettings::Current();
    const engine::Color color =
        ConePalette::Colour(colorNotSeePlayer, colorSeePlayer, hunting,
                            settings && settings->IsColourBlind(), engine::Time::TimeSinceStart());
    if (std::shared_ptr<engine::Material> material = renderer->material())
        material->SetColor("_Color", color);
}

void CharacterAI::LateUpdate() {
    if (engine::math::Approximately(engine::Time::TimeScale(), 0)) return;
    Character* character = GetCharacter();
    if (!character || !character->IsCanRotate) return;
    engine::Transform* body = GetTransform();
    const float dt = engine::Time::DeltaTime();

    // A blow takes over the facing: until HitInvoke clears the flag, movement does not turn the
    // body, even if the victim is gone.
    if (isHitting_) {
        Character* target = cachedTarget_.Get();
        if (!target) return;
        const engine::Vector3 direction =
            Vector2Extentions::ToZeroY(target->GetTransform()->Position()) -
            Vector2Extentions::ToZeroY(body->Position());
        // Standing on the victim gives no direction; keep the facing rather than snap to +Z.
        if (engine::math::IsZero(direction)) return;
        const engine::Quaternion look = engine::math::LookRotation(direction, engine::math::Up());
        body->SetRotation(engine::math::Lerp(body->Rotation(), look, dt * rotationSpeed));
        return;
    }

    // The plain velocity gives the direction, and the time-scaled one sets how fast to turn. If
    // either is zero the body keeps its facing.
    const engine::Vector3 scaled = character->TimeScaledVelocity();
    const engine::Vector3 velocity = character->Velocity();
    if (engine::math::IsZero(scaled) || engine::math::IsZero(velocity)) return;
    const engine::Quaternion look = engine::math::LookRotation(velocity, engine::math::Up());
    engine::NavAgent* agent = GetAgent();
    // Without a usable top speed the ratio is meaningless: turn at the full factor.
    const float ratio =
        agent && agent->maxSpeed > 0 ? engine::math::Magnitude(scaled) / agent->maxSpeed : 1.0f;
    // Slower movement turns the body more gently: a scaled speed of 2.5 with a maxSpeed of 5 gives
    // a ratio of 0.5, half the blend factor used at full speed.
    body->SetRotation(engine::math::Lerp(body->Rotation(), look, ratio * dt * rotationSpeed));
}

TIPTOE_COMPONENT(CharacterAI);
// The strings repeat keys from Reflect. The methods above still test these three references for
// none before using them.
TIPTOE_REQUIRED_REFERENCES(CharacterAI, "eventReceiver", "fieldOfViewVisualization",
                           "behaviourTree");

}  // namespace game
