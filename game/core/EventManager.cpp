/*
 * Keeps lists of listeners by event name and calls them in order of registration when the name is
 * raised. AddListener builds on AddRawListener and also records the listener's key with its entry
 * id, so that a repeat is refused and RemoveListener can find the entry. Lists are copied on
 * write: InvokeEvent holds the list it walks, and Writable gives changes a copy of their own
 * meanwhile. Entries whose owner is gone are skipped in a raise and swept out by DropDeadRecords.
 * The functions at the end convert payloads to numbers and text.
 */
#include "game/core/EventManager.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"

namespace game {

TIPTOE_COMPONENT(EventManager);

bool EventManager::RecordKey::operator<(const RecordKey& o) const {
    if (name != o.name) return name < o.name;
    if (listener.object != o.listener.object) return listener.object < o.listener.object;
    if (listener.unique != o.listener.unique) return listener.unique < o.listener.unique;
    // The bytes are compared only to have a consistent order; which method comes first means
    // nothing.
    return std::memcmp(listener.method.data(), o.listener.method.data(), listener.method.size()) <
           0;
}

// Creates the list for a new name. The reference should be used at once: a later raise may share
// the list, and changes then have to go through here again.
EventManager::List& EventManager::Writable(const std::string& eventName) {
    std::shared_ptr<List>& list = eventsDict_[eventName];
    if (!list)
        list = std::make_shared<List>();
    else if (list.use_count() > 1)
        list = std::make_shared<List>(*list);  // a dispatch is walking the old one
    return *list;
}

EventManager::Remover EventManager::AddRawListener(const std::string& eventName,
                                                   RawListener listener, engine::Object* owner) {
    // The remover keeps the name and this id instead of a position, since lists get copied and
    // shortened. Ids are not reused, so calling it twice does nothing the second time.
    const std::uint64_t id = nextId_++;
    Writable(eventName).push_back(
        {id, std::move(listener), {}, engine::Ref<engine::Object>(owner), owner != nullptr});
    engine::Ref<EventManager> bus(this);
    return [bus, eventName, id] {
        if (bus) bus->Erase(eventName, id);
    };
}

EventManager::Remover EventManager::AddListener(const std::string& eventName,
                                                PlainListener action) {
    DropDeadRecords();  // a new object may live at a destroyed one's address
    RecordKey key{eventName, action.Key()};
    if (existingActionsDict_.count(key)) throw DuplicateListenerError(eventName);
    engine::Object* owner = action.HasOwner() ? action.Owner() : nullptr;
    // Nothing is registered in this case, so the remover has nothing to do.
    if (action.HasOwner() && !owner) return [] {};  // its owner is already gone
    Remover remover = AddRawListener(eventName, nullptr, owner);
    // AddRawListener has just put this entry last in a list that no dispatch shares, so it can be
    // filled in directly.
    Entry& entry = eventsDict_[eventName]->back();
    entry.plain = std::move(action);
    existingActionsDict_[key] = entry.id;
    return remover;
}

void EventManager::RemoveListener(const std::string& eventName, const PlainListener& action) {
    if (!eventsDict_.count(eventName)) return;
    auto it = existingActionsDict_.find(RecordKey{eventName, action.Key()});
    // An event name never used is ignored above, but a known name without this listener throws.
    // Names outlive their listeners, so removing the same listener twice throws as well.
    if (it == existingActionsDict_.end()) throw ListenerNotFoundError(eventName);
    Erase(eventName, it->second);
    existingActionsDict_.erase(it);
}

void EventManager::Erase(const std::string& eventName, std::uint64_t id) {
    // Checked first, because Writable would create a list for an unknown name.
    if (!eventsDict_.count(eventName)) return;
    // The entry stays in the dictionary even when its list becomes empty.
    std::erase_if(Writable(eventName), [id](const Entry& e) { return e.id == id; });
}

void EventManager::DropDeadRecords() {
    for (auto& [name, list] : eventsDict_) {
        bool dead = false;
        for (const Entry& e : *list) {
            if (e.Alive()) continue;
            dead = true;
            std::erase_if(existingActionsDict_, [&](const auto& r) { return r.second == e.id; });
        }
        // Done after the walk over `*list`, which erasing would upset. The name already exists, so
        // Writable inserts nothing and the outer loop stays valid.
        if (dead) std::erase_if(Writable(name), [](const Entry& e) { return !e.Alive(); });
    }
}

void EventManager::InvokeEvent(const std::string& eventName, const Payload& obj) {
    if (traceEvents)
        engine::Log::Info("EVENT " + eventName +
                          (traceFrames ? " at frame " + std::to_string(engine::Time::FrameCount())
                                       : std::string()));
    auto it = eventsDict_.find(eventName);
    if (it == eventsDict_.end() || it->second->empty()) return;
    // The list as it was at the raise: registrations made by listeners count from the next one.
    const std::shared_ptr<const List> snapshot = it->second;
    bool sawDead = false;
    for (const Entry& e : *snapshot) {
        // The snapshot also keeps listeners removed during this raise: they are still called if
        // their turn comes later, unless their owner has died.
        if (!e.Alive()) {
            sawDead = true;
            continue;
        }
        // An empty `raw` marks a plain listener, which gets no payload.
        if (e.raw)
            e.raw(obj);
        else
            e.plain();
    }
    // Listeners may destroy objects, never the bus itself mid-frame: destruction waits for the
    // end of the frame.
    if (sawDead) DropDeadRecords();
}

// Includes entries with dead owners until the next sweep.
size_t EventManager::ListenerCount(const std::string& eventName) const {
    auto it = eventsDict_.find(eventName);
    return it == eventsDict_.end() ? 0 : it->second->size();
}

namespace event_detail {

// Leaves `out` untouched when it returns false, as it does for an empty payload.
bool ToDouble(const std::any& obj, double& out) {
    const std::type_info& t = obj.type();
    if (t == typeid(int)) return out = std::any_cast<int>(obj), true;
    if (t == typeid(long)) return out = static_cast<double>(std::any_cast<long>(obj)), true;
    if (t == typeid(long long))
        return out = static_cast<double>(std::any_cast<long long>(obj)), true;
    if (t == typeid(float)) return out = std::any_cast<float>(obj), true;
    if (t == typeid(double)) return out = std::any_cast<double>(obj), true;
    if (t == typeid(bool)) return out = std::any_cast<bool>(obj) ? 1 : 0, true;
    if (t == typeid(std::string)) {
        const std::string& s = std::any_cast<const std::string&>(obj);
        std::istringstream in(s);
        in.imbue(std::locale::classic());
        double d;
        // The number must fill the whole text apart from spaces around it: " 12 " passes, "12a"
        // does not. The classic locale makes the decimal sign a point everywhere.
        if (in >> d && (in >> std::ws).eof()) return out = d, true;
    }
    return false;
}

bool ToText(const std::any& obj, std::string& out) {
    const std::type_info& t = obj.type();
    if (t == typeid(const char*)) return out = std::any_cast<const char*>(obj), true;
    if (t == typeid(bool)) return out = std::any_cast<bool>(obj) ? "True" : "False", true;
    if (t == typeid(int)) return out = std::to_string(std::any_cast<int>(obj)), true;
    double d;
    if (ToDouble(obj, d)) {
        std::ostringstream s;
        s.imbue(std::locale::classic());
        s << d;
        return out = s.str(), true;
    }
    return false;
}

std::string Describe(const std::any& obj) {
    return std::string("a payload of type ") + obj.type().name();
}

}  // namespace event_detail

}  // namespace game
