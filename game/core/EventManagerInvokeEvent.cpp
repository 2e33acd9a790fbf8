/*
 * Sends each configured event name to the scene's event bus, or logs one error when no bus exists.
 */
#include "game/core/EventManagerInvokeEvent.h"

#include "engine/core/Log.h"
#include "engine/core/Reaction.h"
#include "game/core/EventManager.h"

namespace game {

TIPTOE_COMPONENT(EventManagerInvokeEvent);
TIPTOE_METHOD(EventManagerInvokeEvent, InvokeEvents);

void EventManagerInvokeEvent::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("events", events);
}

void EventManagerInvokeEvent::InvokeEvents() {
    EventManager* bus = EventManager::Instance();
    if (!bus) {
        engine::Log::Error("EventManagerInvokeEvent on '" + GetName() + "': the scene has no EventManager");
        return;
    }
    // Indexing and rereading the size let listeners grow or shrink the list without leaving an
    // invalid iterator.
    for (size_t i = 0; i < events.size(); ++i) bus->InvokeEvent(events[i]);
}

}  // namespace game
