/*
 * Fires a configured reaction from Start, at once or through a routine that waits, and offers a
 * log-writing method that reactions can call.
 */
#include "engine/core/StartReaction.h"

#include "engine/core/Log.h"

namespace engine {

TIPTOE_COMPONENT(StartReaction);
TIPTOE_COMPONENT(DebugLog);
TIPTOE_METHOD(DebugLog, Write);

void StartReaction::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("onStart", onStart);
    v("delay", delay);
}

void StartReaction::Start() {
    if (delay > 0)
        StartRoutine(Delayed());
    else
        onStart.Invoke();
}

// Deactivation during the wait stops the routine, and Start does not run again.
Routine StartReaction::Delayed() {
    co_await Seconds(delay);
    onStart.Invoke();
}

void DebugLog::Write() { Log::Info(message); }

void DebugLog::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("message", message);
}

}  // namespace engine
