#include "game/core/EventHandler.h"

#include "engine/core/Log.h"
#include "game/core/EventManager.h"

namespace game {

TIPTOE_COMPONENT(EventHandler);
TIPTOE_METHOD(EventHandler, OnInvoke);

void EventHandler::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("events", events);
    v("action", action);
    v("useDelay", useDelay);
    v("delayTime", delayTime);
}

void EventHandler::Awake() {
    EventManager* bus = EventManager::Instance();
    if (!bus) {
        engine::Log::Error("EventHandler on '" + GetName() + "': the scene has no EventManager");
        return;
    }
    // A name listed twice throws here and leaves the later names unregistered.
    for (const std::string& name : events) bus->AddListener(name, {this, &EventHandler::OnInvoke});
}

void EventHandler::OnInvoke() {
    if (useDelay)
        StartRoutine(DelayedAction());  // every raise waits on its own
    else
        action.Invoke();
}

engine::Routine EventHandler::DelayedAction() {
    co_await engine::Seconds(delayTime);
    action.Invoke();
}

}  // namespace game
