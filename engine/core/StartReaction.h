#pragma once

#include "engine/core/Component.h"
#include "engine/core/Reaction.h"

namespace engine {

// Runs an editor-configured reaction when the object starts, optionally after a delay of game
// time: the simplest way for a scene to kick off its own flow.
class StartReaction : public Behaviour {
public:
    Reaction onStart;
    float delay = 0;

    void Reflect(FieldVisitor& v) override;
    void Start() override;

private:
    Routine Delayed();
};

// Writes its message to the log when asked (from a reaction).
class DebugLog : public Behaviour {
public:
    std::string message;

    void Write();
    void Reflect(FieldVisitor& v) override;
};

}  // namespace engine
