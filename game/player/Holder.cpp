/*
 * Picks up and puts down in two steps, with the character's animation in between. Hold and Release
 * fire an animator trigger, store the remaining work in getAction_ or putAction_ and take a lock
 * on themselves. The clip's "Get" or "Put" event later runs PerformHold or PerformRelease, which
 * gives the lock back and does the work. The object comes from the sensor's volume, with the one
 * shown to the player preferred while it is still in reach. A knock-down drops a pending pick-up
 * but leaves a pending put-down stored.
 */
#include "game/player/Holder.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/anim/HumanBodyBones.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/Haptics.h"
#include "engine/core/Mesh.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/sensor/TriggerSensor.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/player/AnimatorEventReceiver.h"
#include "game/player/Character.h"
#include "game/player/HoldableObject.h"
#include "game/player/JoystickMover.h"

namespace game {

namespace {

// A character without a controller of its own (a guard) is about this thick.
constexpr float kBodyRadius = 0.3f;
// Air left between the body and an object it lets go.
constexpr float kReleaseGap = 0.05f;

engine::Animator* AnimatorOf(Character* character) {
    return character ? character->GetAnimator() : nullptr;
}

void PlayFeedback(const std::shared_ptr<engine::AudioClip>& clip) {
    if (AudioManager* audio = AudioManager::Instance()) {
        audio->PlaySound(clip);
        audio->PlayVibration(engine::HapticType::LightImpact);
    }
}

}  // namespace

HoldableObject* Holder::HoldingObject() const {
    return holdingObject_.Get();
}

void Holder::Awake() {
    isCanSwing_.onAllow.Add(this, &Holder::OnSwingAllow);
    isCanSwing_.onDisallow.Add(this, &Holder::OnSwingDisallow);

    // The names have to match the clips' events exactly; these events are what runs the stored
    // actions.
    if (AnimatorEventReceiver* receiver = eventReceiver.Get()) {
        receiver->AddListener("Get", engine::Delegate<void()>(this, &Holder::OnGetEvent));
        receiver->AddListener("Put", engine::Delegate<void()>(this, &Holder::OnPutEvent));
    }

    triggerSensorHandler_ = std::make_unique<TriggerSensorHandler<HoldableObject>>(sensor.Get());

    // Chains set in the editor win; the character's children are searched only when the list is
    // empty.
    if (springChains.empty() && character)
        for (engine::SpringChain* chain : character->GetComponentsInChildren<engine::SpringChain>())
            springChains.emplace_back(chain);
    cachedSpringChains_.clear();
    for (const auto& chain : springChains)
        if (chain) cachedSpringChains_.push_back({chain, chain->settings.Clone()});

    if (Character* c = character.Get()) {
        c->onKnockDown.AddListener(engine::Delegate<void()>(this, &Holder::OnKnockDown));
        // Remembered apart from `character`, so OnDestroy unsubscribes from the right one even if
        // that field has changed since.
        subscribedCharacter_ = c;
    }
}

// Switching off and on again leaves each cached chain enabled, even one that was disabled before.
void Holder::Start() {
    ManageCachedSpringChains(false);
    ManageCachedSpringChains(true);
}

void Holder::OnDestroy() {
    if (Character* c = subscribedCharacter_.Get())
        c->onKnockDown.RemoveListener(engine::Delegate<void()>(this, &Holder::OnKnockDown));
    triggerSensorHandler_.reset();
}

void Holder::ManageCachedSpringChains(bool active) {
    for (const auto& cached : cachedSpringChains_)
        if (engine::SpringChain* chain = cached.springChain.Get()) chain->SetEnabled(active);
}

namespace {
// IsHolding is the object's own flag, so something carried by another holder is ruled out too.
bool IsPickUpTarget(const HoldableObject& o) {
    return !o.IsMission() && !o.IsHolding() && !o.IsInstalledOnStart();
}
}  // namespace

HoldableObject* Holder::GetTarget() {
    if (IsHolding()) return nullptr;
    // The player aims with the way it last moved; a guard (no joystick) with its facing.
    const JoystickMover* mover = character ? character->GetComponent<JoystickMover>() : nullptr;
    const engine::Vector3 aim = mover ? mover->LastMoveDirection() : engine::Vector3(0);
    return targetGetter.GetTarget(triggerSensorHandler_.get(), IsPickUpTarget,
                                  mover ? &aim : nullptr);
}

void Holder::Hold() {
    HoldShown(nullptr);
}

void Holder::HoldShown(HoldableObject* shown) {
    if (IsHolding() || !isCanHold_.IsAllow()) return;
    // The shown object is checked again, because it may have been taken or have left the volume
    // since it was outlined. If it fails, the ordinary search decides.
    if (shown && IsPickUpTarget(*shown) && triggerSensorHandler_) {
        const std::vector<HoldableObject*> inReach = triggerSensorHandler_->TriggersList();
        if (std::find(inReach.begin(), inReach.end(), shown) != inReach.end()) return Hold(shown);
    }
    Hold(GetTarget());
}

// Checks neither the pick-up lock nor whether something is already carried; HoldShown does both
// before it comes here.
void Holder::Hold(HoldableObject* getHoldable) {
    if (!getHoldable) return;
    if (engine::Animator* animator = AnimatorOf(character.Get())) animator->SetTrigger("Get");
    engine::Ref<HoldableObject> target(getHoldable);
    getAction_ = [this, target] { PerformHold(target.Get()); };
    // Refuses further pick-ups until the event arrives. The lock counts requests, so exactly one
    // Allow must follow, from PerformHold or from CancelPendingHold.
    isCanHold_.Disallow(this);
}

void Holder::PerformHold(HoldableObject* getHoldable) {
    // Given back before the early return, so a target that is gone or was taken by someone else
    // meanwhile does not leave the holder locked.
    isCanHold_.Allow(this);
    getAction_ = nullptr;
    if (!getHoldable || getHoldable->IsHolding()) return;

    engine::Transform* holding = HoldingTransform();
    engine::Transform* t = getHoldable->GetTransform();
    t->SetParent(holding, false);
    if (getHoldable->useSavedTRSData) {
        getHoldable->SetSavedTRSData();
    } else {
        // The rotation must be final before the object is shifted along its own axes. With no
        // turns and unit scale, a holder offset of (0, 1, 0) and an object offset of (0, 0.5, 0)
        // put the object's origin at height 0.5, so its hold point meets the holder's at height 1.
        t->SetLocalPosition(holdLocalOffset);
        t->SetLocalRotation(FixTransformQuaternion() *
                            glm::inverse(engine::math::Euler(getHoldable->localRotation)));
        // Brings the object's own hold point onto the holder's.
        t->Translate(-getHoldable->holdLocalOffset, false);
        // The vector is used as one axis whose length is the angle: (0, 90, 0) turns 90 degrees
        // about the holding transform's up axis, and (30, 40, 0) turns 50 degrees about (0.6, 0.8,
        // 0).
        const engine::Vector3 turn = holding->Rotation() * localRotation;
        const float degrees = glm::length(turn);
        // A zero vector has no axis, and dividing by its length would give invalid numbers.
        if (degrees > 0) {
            const engine::Quaternion q = engine::math::AngleAxis(degrees, turn / degrees);
            const engine::Vector3 pivot = HoldPosition();
            // The position swings around the pivot along with the rotation, so the point at the
            // pivot stays put.
            t->SetPositionAndRotation(pivot + q * (t->Position() - pivot), q * t->Rotation());
        }
    }

    // Paired with the Allow in PerformRelease.
    isCanSwing_.Disallow(this);
    if (engine::Animator* animator = AnimatorOf(character.Get())) animator->SetBool("Hold", true);
    getHoldable->Hold();
    // Set before the holder's own onHold and the bus event, so their listeners can read
    // HoldingObject(). The object's onHold has already run by then.
    holdingObject_ = getHoldable;
    onHold.Invoke(getHoldable);
    Raise(events::OnGetObject, HolderObjectPair{this, getHoldable});
    PlayFeedback(holdSound);
}

// `silent` only suppresses the OnLoseObject event; the animation, onRelease and the sound stay.
void Holder::Release(bool silent) {
    if (!isCanRelease_.IsAllow()) return;
    HoldableObject* object = HoldingObject();
    // Nothing to put down: starting the animation would only leave a lock behind.
    if (!object) return;
    engine::Animator* animator = AnimatorOf(character.Get());
    if (animator) animator->SetTrigger("Put");
    if (engine::Transform* arm =
            animator ? animator->GetBoneTransform(engine::HumanBodyBones::RightLowerArm) : nullptr)
        object->GetTransform()->SetParent(arm, true);
    putAction_ = [this, silent] { PerformRelease(silent); };
    // A second request before the "Put" event is turned away, so the stored action is not
    // replaced.
    isCanRelease_.Disallow(this);
}

void Holder::PerformRelease(bool silent) {
    isCanRelease_.Allow(this);
    HoldableObject* object = HoldingObject();
    if (!object) return;

    isCanSwing_.Allow(this);
    if (engine::Animator* animator = AnimatorOf(character.Get())) animator->SetBool("Hold", false);
    // Detaches the object first, so the moves that follow no longer depend on the arm.
    object->Release();
    KeepInFront(object);

    // Turns the object's front towards the holder about the vertical axis only; straight above or
    // below there is no direction to face, and the rotation stays.
    engine::Vector3 toHolder = GetTransform()->Position() - object->GetTransform()->Position();
    toHolder.y = 0;
    if (glm::dot(toHolder, toHolder) > 1e-12f)
        object->GetTransform()->SetRotation(
            engine::math::LookRotation(toHolder, engine::math::Up()));

    // HoldableReleaserMission installs the object during a drop, so the steps that move it have to
    // come before this call.
    onRelease.Invoke(object);
    if (!silent) Raise(events::OnLoseObject, HolderObjectPair{this, object});
    // Cleared after the listeners, which can still read the object from the holder.
    holdingObject_ = nullptr;
    if (triggerSensorHandler_) triggerSensorHandler_->ForceUpdate();
    PlayFeedback(releaseSound);
}

// The put-down animation lowers the arm the object hangs from, and lowering an arm swings a
// point below it backwards: a big object would leave the hand behind the character, out of the
// player's sight. It is let go where the hand put it, but never inside or behind the body.
void Holder::KeepInFront(HoldableObject* object) const {
    Character* c = character.Get();
    if (!c) return;
    engine::Transform* body = c->GetTransform();
    engine::Vector3 forward = body->Forward();
    forward.y = 0;
    if (glm::dot(forward, forward) < 1e-12f) return;
    forward = glm::normalize(forward);

    bool any = false;
    engine::Bounds bounds;
    for (const auto& ref : object->Colliders()) {
        engine::Collider* collider = ref.Get();
        if (!collider) continue;
        const engine::Bounds b = collider->GetBounds();
        // The first box replaces the default one, which would otherwise stretch the result towards
        // a box that belongs to no collider.
        if (!any) {
            bounds = b;
            any = true;
        } else {
            bounds.Encapsulate(b.Min());
            bounds.Encapsulate(b.Max());
        }
    }
    if (!any) return;
    // Half the box's size along the facing direction: extents of 0.5 in x and 0.2 in z give 0.2
    // when facing (0, 0, 1) and 0.3 + 0.16 = 0.46 when facing (0.6, 0, 0.8).
    const float halfDepth =
        std::abs(bounds.extents.x * forward.x) + std::abs(bounds.extents.z * forward.z);
    float bodyRadius = kBodyRadius;
    if (auto* controller = c->GetComponent<engine::CharacterController>())
        bodyRadius = controller->radius;
    const float ahead = glm::dot(bounds.center - body->Position(), forward);
    const float clear = bodyRadius + halfDepth + kReleaseGap;
    // With radius 0.3 and half depth 0.2, the centre must be 0.55 ahead; one that is 0.1 behind
    // moves 0.65 forward. Height and sideways offset are kept, and an object already far enough
    // stays.
    if (ahead < clear) object->GetTransform()->Translate(forward * (clear - ahead), true);
}

void Holder::CancelPendingHold() {
    // Without a pending action no lock is out, and an extra Allow would have no matching request.
    // A "Get" event arriving after the cancel finds nothing to run.
    if (!getAction_) return;
    getAction_ = nullptr;
    isCanHold_.Allow(this);
}

void Holder::OnGetEvent() {
    if (!getAction_) return;
    // Moved out before the call, because PerformHold clears getAction_ and would otherwise destroy
    // the function while it is running.
    auto action = std::move(getAction_);
    getAction_ = nullptr;
    action();
}

void Holder::OnPutEvent() {
    if (!putAction_) return;
    auto action = std::move(putAction_);
    // Cleared before the call, so a put-down started by a listener during the release is not wiped
    // afterwards.
    putAction_ = nullptr;
    action();
}

void Holder::OnKnockDown() {
    CancelPendingHold();
}

// Covers the set-up only; the carried object, the pending actions and the locks are run-time
// state.
void Holder::Reflect(engine::FieldVisitor& v) {
    Holdable::Reflect(v);
    v("character", character);
    v("sensor", sensor);
    v("targetGetter", targetGetter);
    v("eventReceiver", eventReceiver);
    v("springChains", springChains);
    v("holdSound", holdSound);
    v("releaseSound", releaseSound);
}

TIPTOE_COMPONENT(Holder);
TIPTOE_REQUIRED_REFERENCES(Holder, "character", "sensor", "eventReceiver");

}  // namespace game
