#pragma once

// The event bus: string-named events with one optional payload, dispatched synchronously to
// listeners in registration order. A dispatch runs over the listener list as it was when the
// event was raised; a listener that throws ends the dispatch and the error reaches the raiser.
// Listeners with an owner (every method listener, and lambdas given one) are never called once
// the owner is destroyed: they are skipped and dropped.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Delegate.h"
#include "game/core/EventErrors.h"
#include "game/core/Singleton.h"

namespace game {

class EventManager : public Singleton<EventManager> {
public:
    using Payload = std::any;
    using RawListener = std::function<void(const Payload&)>;
    using Remover = std::function<void()>;
    using PlainListener = engine::Delegate<void()>;

    // Prints "EVENT <name>" for every raise (the --trace-events switch).
    static inline bool traceEvents = false;
    // With traceEvents: each line also names the frame ("EVENT OnWin at frame 812"), so that
    // two runs can be compared frame by frame.
    static inline bool traceFrames = false;

    // Plain listener: recorded by (name, listener) so it can be removed by naming it again.
    // Throws DuplicateListenerError when that pair is registered already.
    Remover AddListener(const std::string& eventName, PlainListener action);
    // Typed listener: every payload is converted with ConvertResult<T>. Not recorded, so the
    // same one may be registered several times; each remover takes one registration off.
    template <class T>
    Remover AddListener(const std::string& eventName, std::function<void(T)> action,
                        engine::Object* owner = nullptr);
    template <class T, class C>
    Remover AddListener(const std::string& eventName, C* object, void (C::*method)(T));
    // The common core of both.
    Remover AddRawListener(const std::string& eventName, RawListener listener,
                           engine::Object* owner = nullptr);

    // Throws ListenerNotFoundError when the name is known but the plain listener is not
    // registered under it; does nothing when the name was never registered.
    void RemoveListener(const std::string& eventName, const PlainListener& action);

    void InvokeEvent(const std::string& eventName, const Payload& obj = {});
    template <class T>
    void InvokeEvent(const std::string& eventName, T payload) {
        InvokeEvent(eventName, Payload(std::move(payload)));
    }

    template <class T>
    static T ConvertResult(const Payload& obj, const std::string& eventName = "");

    // Registered raw listeners under a name (0 for an unknown name).
    size_t ListenerCount(const std::string& eventName) const;
    bool IsKnown(const std::string& eventName) const { return eventsDict_.count(eventName) > 0; }

private:
    struct Entry {
        std::uint64_t id;
        RawListener raw;      // typed and raw listeners
        PlainListener plain;  // plain listeners, called without the payload
        engine::Ref<engine::Object> owner;
        bool owned;
        bool Alive() const { return !owned || owner; }
    };
    // Copy-on-write: a dispatch holds the list it started with while listeners change the
    // dictionary's list, and a raise costs no copy of the listeners.
    using List = std::vector<Entry>;
    List& Writable(const std::string& eventName);
    struct RecordKey {
        std::string name;
        engine::DelegateKey listener;
        bool operator<(const RecordKey& o) const;
    };
    void Erase(const std::string& eventName, std::uint64_t id);
    void DropDeadRecords();

    std::unordered_map<std::string, std::shared_ptr<List>> eventsDict_;
    std::map<RecordKey, std::uint64_t> existingActionsDict_;
    std::uint64_t nextId_ = 1;
};

namespace event_detail {
template <class T>
constexpr bool kIsPrimitive = std::is_arithmetic_v<T> || std::is_same_v<T, std::string>;
bool ToDouble(const std::any& obj, double& out);
bool ToText(const std::any& obj, std::string& out);
std::string Describe(const std::any& obj);
}  // namespace event_detail

template <class T>
T EventManager::ConvertResult(const Payload& obj, const std::string& eventName) {
    using namespace event_detail;
    if (!obj.has_value()) {
        if constexpr (std::is_pointer_v<T>) return nullptr;
        throw InvalidPayloadCastError(
            eventName, std::string("no payload for a value of type ") + typeid(T).name());
    }
    if (obj.type() == typeid(T)) return std::any_cast<T>(obj);
    if constexpr (std::is_same_v<T, std::string>) {
        std::string s;
        if (ToText(obj, s)) return s;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (obj.type() == typeid(std::string)) {
            const auto& s = std::any_cast<const std::string&>(obj);
            if (s == "True" || s == "true") return true;
            if (s == "False" || s == "false") return false;
        } else if (double d; ToDouble(obj, d)) {
            return d != 0;
        }
    } else if constexpr (std::is_arithmetic_v<T>) {
        if (double d; ToDouble(obj, d)) {
            if constexpr (std::is_integral_v<T>) {
                if (d < static_cast<double>(std::numeric_limits<T>::min()) ||
                    d > static_cast<double>(std::numeric_limits<T>::max()))
                    throw InvalidPayloadCastError(eventName, "value out of range");
                return static_cast<T>(d < 0 ? d - 0.5 : d + 0.5);  // converts to the nearest
            }
            return static_cast<T>(d);
        }
    }
    throw InvalidPayloadCastError(eventName, Describe(obj) + " is not a " + typeid(T).name());
}

template <class T>
EventManager::Remover EventManager::AddListener(const std::string& eventName,
                                                std::function<void(T)> action,
                                                engine::Object* owner) {
    return AddRawListener(
        eventName,
        [eventName, action = std::move(action)](const Payload& p) {
            action(ConvertResult<T>(p, eventName));
        },
        owner);
}

template <class T, class C>
EventManager::Remover EventManager::AddListener(const std::string& eventName, C* object,
                                                void (C::*method)(T)) {
    return AddListener<T>(
        eventName, std::function<void(T)>([object, method](T v) { (object->*method)(v); }), object);
}

}  // namespace game
