/*
 * Passes each named animation event to the listeners registered under that name. All of them sit
 * in one callback list: AddListener wraps a callback in a name check, and InvokeEvent runs the
 * whole list, so a name nobody registered does nothing.
 */
#include "game/player/AnimatorEventReceiver.h"

#include "engine/core/Reflection.h"

namespace game {

TIPTOE_COMPONENT(AnimatorEventReceiver);
TIPTOE_METHOD(AnimatorEventReceiver, InvokeEvent);

void AnimatorEventReceiver::EventAction::Reflect(engine::FieldVisitor& v) {
    v("eventName", eventName);
    v("action", action);
}

void AnimatorEventReceiver::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("events", events);
}

void AnimatorEventReceiver::Awake() {
    // By index: the list may be resized later in the editor, which would move its entries.
    for (size_t i = 0; i < events.size(); ++i)
        AddListener(events[i].eventName, {[this, i] {
                                              // The bounds check covers a list that has since
                                              // shrunk. The name was copied at registration, so
                                              // renaming an entry later does not change which
                                              // event runs it.
                                              if (i < events.size()) events[i].action.Invoke();
                                          },
                                          this});
}

void AnimatorEventReceiver::AddListener(const std::string& eventName,
                                        engine::Delegate<void()> callback) {
    action.Add({[eventName, callback](const std::string& name) {
                    // The wrapper is registered with the receiver as its owner, so the callback's
                    // own owner may be gone by now and has to be checked separately.
                    if (name == eventName && callback.IsAlive()) callback();
                },
                this});
}

void AnimatorEventReceiver::InvokeEvent(const std::string& eventName) {
    action.Invoke(eventName);
}

}  // namespace game
