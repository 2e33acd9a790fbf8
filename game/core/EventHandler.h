#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reaction.h"

namespace game {

// Turns named bus events into an editor-configured reaction, at once or after a delay of game
// time. Registers when it is created and never unregisters; once destroyed it is never called.
class EventHandler : public engine::Behaviour {
public:
    std::vector<std::string> events;
    engine::Reaction action;
    bool useDelay = false;
    float delayTime = 2;

    void OnInvoke();

    void Reflect(engine::FieldVisitor& v) override;
    void Awake() override;

private:
    engine::Routine DelayedAction();
};

}  // namespace game
