#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace game {

// Raises a configured list of bus events, e.g. from a button's click reaction.
class EventManagerInvokeEvent : public engine::Behaviour {
public:
    std::vector<std::string> events;

    // In list order, without payload; the list may change while it runs.
    void InvokeEvents();

    void Reflect(engine::FieldVisitor& v) override;
};

}  // namespace game
