#pragma once

// Shows its own scene object only while the holdable objects it follows are in order: every
// mission place of its set filled, and every ordinary object of its set either never picked up
// or put back by a guard. Each place that is empty and each object that is away holds one
// request on IsShow; the object is switched on when the last request goes.
//
// The subscriptions are made in Awake, so an activator switched off in its level template
// never wakes and stays off.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Delegate.h"
#include "engine/core/Ref.h"
#include "game/player/Forbidder.h"

namespace game {

class HoldableObject;
class HoldableObjectType;

class Activator : public engine::Behaviour {
public:
    std::vector<engine::Ref<HoldableObject>> activationObjects;
    std::shared_ptr<HoldableObjectType> findType;  // for GetClothestByType
    int clothestCount = 2;

    // Allowed = shown.
    Forbidder IsShow;

    // Set-up helpers for level authoring; the game never calls them while playing.
    // activationObjects := every HoldableObject below the parent (the parent included).
    void GetActivationObjectsFromParent();
    // activationObjects := the clothestCount nearest scene objects of findType (planar
    // distance), when at least that many exist; otherwise unchanged.
    void GetClothestByType();

    void Reflect(engine::FieldVisitor& v) override;
    // Subscribes to every followed object (skipping unset ones and those installed on start).
    void Awake() override;

private:
    void Subscribe(HoldableObject* obj);

    // The one-shot pick-up listener of an ordinary object, armed while the object is in place.
    void ArmHold(HoldableObject* obj);

    struct HoldListener {
        engine::Ref<HoldableObject> object;
        engine::Delegate<void()> listener;
        bool armed = false;
    };
    std::vector<HoldListener> holdListeners_;
};

}  // namespace game
