#pragma once

// Turns the named events of a character's animation clips into calls. Listeners are registered
// under a name and run, in registration order, when an event of exactly that name (case
// included) arrives: the holder completes pick-ups on "Get" and put-downs on "Put", a guard
// lands its blow on "Hit", a shooter fires on "Fire". Further names can be wired to editor
// reactions through `events`. Nothing unregisters: the listeners live as long as the receiver.

#include <string>
#include <vector>

#include "engine/anim/IAnimationEventReceiver.h"
#include "engine/core/Component.h"
#include "engine/core/Delegate.h"
#include "engine/core/Reaction.h"

namespace game {

class AnimatorEventReceiver : public engine::Behaviour, public engine::IAnimationEventReceiver {
public:
    struct EventAction {
        std::string eventName;
        engine::Reaction action;
        void Reflect(engine::FieldVisitor& v);
    };

    // Entry point of the animation clips' events.
    void InvokeEvent(const std::string& eventName);
    void AddListener(const std::string& eventName, engine::Delegate<void()> callback);

    void OnAnimationEvent(const std::string& name) override { InvokeEvent(name); }
    void Reflect(engine::FieldVisitor& v) override;
    // Registers every entry of `events`, in order.
    void Awake() override;

    std::vector<EventAction> events;

private:
    engine::CallbackList<const std::string&> action;
};

}  // namespace game
