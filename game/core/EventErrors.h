#pragma once

#include <stdexcept>
#include <string>

namespace game {

// The plain listener is already registered under the event's name.
class DuplicateListenerError : public std::logic_error {
public:
    explicit DuplicateListenerError(const std::string& eventName)
        : std::logic_error("Listener already registered for event \"" + eventName + "\"") {}
};

// RemoveListener named a plain listener that is not registered under that name.
class ListenerNotFoundError : public std::logic_error {
public:
    explicit ListenerNotFoundError(const std::string& eventName)
        : std::logic_error("No such listener registered for event \"" + eventName + "\"") {}
};

// A payload that cannot be converted to the type a listener expects.
class InvalidPayloadCastError : public std::logic_error {
public:
    InvalidPayloadCastError(const std::string& eventName, const std::string& detail)
        : std::logic_error("Invalid payload for event \"" + eventName + "\": " + detail) {}
};

}  // namespace game
