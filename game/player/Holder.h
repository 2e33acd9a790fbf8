#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/anim/SpringChain.h"
#include "engine/core/Delegate.h"
#include "engine/core/Ref.h"
#include "game/player/Forbidder.h"
#include "game/player/Holdable.h"
#include "game/player/ISeeHoldableTarget.h"
#include "game/player/TargetGetter.h"
#include "game/player/TriggerSensorHandler.h"

namespace engine {
class AudioClip;
class TriggerSensor;
}  // namespace engine

namespace game {

class AnimatorEventReceiver;
class Character;
class HoldableObject;
class Holder;

// Who picked up or let go of what: the payload of "OnGetObject" and "OnLoseObject".
struct HolderObjectPair {
    Holder* holder = nullptr;
    HoldableObject* object = nullptr;
};

// The carrying component of a character. It finds what in the reach of the character may be
// picked up (for the player, chosen by the way it last moved and by distance, see TargetGetter),
// plays the pick-up and put-down animations, and attaches or lets go of the object when the
// animation's "Get" or "Put" event arrives. Three locks govern it: IsCanHold (may start a pick-up),
// IsCanRelease (may start a put-down) and IsCanSwing (may the character's spring bones swing; off
// while carrying).
class Holder : public Holdable, public ISeeHoldableTarget {
public:
    struct CachedSpringChain {
        engine::Ref<engine::SpringChain> springChain;
        engine::SpringChainSettings cachedSettings;
    };

    engine::Ref<Character> character;
    engine::Ref<engine::TriggerSensor> sensor;
    TargetGetter targetGetter;
    engine::Ref<AnimatorEventReceiver> eventReceiver;
    // Bones that stop swinging while carrying; all spring chains under the character if empty.
    std::vector<engine::Ref<engine::SpringChain>> springChains;
    std::shared_ptr<engine::AudioClip> holdSound;
    std::shared_ptr<engine::AudioClip> releaseSound;

    // After a pick-up, with the picked object.
    engine::CallbackList<HoldableObject*> onHold;
    // During a drop, after the object has been let go (HoldingObject is still set).
    engine::CallbackList<HoldableObject*> onRelease;

    HoldableObject* HoldingObject() const;
    bool IsHolding() const { return HoldingObject() != nullptr; }
    Forbidder& IsCanSwing() { return isCanSwing_; }
    Forbidder& IsCanHold() { return isCanHold_; }
    Forbidder& IsCanRelease() { return isCanRelease_; }
    const std::vector<CachedSpringChain>& CachedSpringChains() const { return cachedSpringChains_; }
    TriggerSensorHandler<HoldableObject>* GetTriggerSensorHandler() const {
        return triggerSensorHandler_.get();
    }
    // Whether a pick-up waits for its "Get" event.
    bool IsPickUpPending() const { return static_cast<bool>(getAction_); }
    bool IsPutDownPending() const { return static_cast<bool>(putAction_); }

    // The player's request: picks up the current target if nothing is carried and IsCanHold
    // allows.
    void Hold();
    // The same, taking `shown` (the object the highlight shows) when it is still a target in
    // reach, so that a tap takes what the player saw outlined.
    void HoldShown(HoldableObject* shown);
    // Starts the pick-up animation for that object; no lock is consulted.
    void Hold(HoldableObject* getHoldable);
    // Completes a pick-up (the "Get" event).
    void PerformHold(HoldableObject* getHoldable);
    void Release() { Release(false); }
    // Starts the put-down animation if IsCanRelease allows; silent raises no "OnLoseObject".
    // Only while something is carried.
    void Release(bool silent);
    // Lets go at once (hits, and the "Put" event).
    void PerformRelease(bool silent);
    // Takes back a pick-up whose "Get" event will never come (the character was knocked
    // down in the middle of it).
    void CancelPendingHold();
    // What a pick-up would take now.
    HoldableObject* GetTarget() override;
    void ManageCachedSpringChains(bool active);

    void Reflect(engine::FieldVisitor& v) override;
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnGetEvent();
    void OnPutEvent();
    void OnKnockDown();
    // Moves a let-go object out of the body to just in front of the character.
    void KeepInFront(HoldableObject* object) const;
    void OnSwingAllow() { ManageCachedSpringChains(true); }
    void OnSwingDisallow() { ManageCachedSpringChains(false); }

    engine::Ref<HoldableObject> holdingObject_;
    Forbidder isCanSwing_;
    Forbidder isCanHold_;
    Forbidder isCanRelease_;
    std::vector<CachedSpringChain> cachedSpringChains_;
    std::unique_ptr<TriggerSensorHandler<HoldableObject>> triggerSensorHandler_;
    std::function<void()> getAction_;
    std::function<void()> putAction_;
    engine::Ref<Character> subscribedCharacter_;
};

}  // namespace game
