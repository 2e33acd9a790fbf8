#include "engine/input/InputTimeline.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Asset.h"
#include "engine/core/JsonFile.h"

namespace engine {

using nlohmann::json;

namespace {

const char* KindOf(const json& j) {
    switch (j.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return "true/false";
        case json::value_t::string:
            return "a text";
        case json::value_t::array:
            return "a list";
        case json::value_t::object:
            return "an object";
        default:
            return "a number";
    }
}

// Reads one event object; every fault names its field path.
class EventReader {
public:
    EventReader(const json& node, std::string file, std::string path)
        : node_(node), file_(std::move(file)), path_(std::move(path)) {}

    [[noreturn]] void Fail(std::string_view field, const std::string& problem) const {
        std::string where = path_;
        if (!field.empty()) where += "." + std::string(field);
        throw AssetError(file_ + ": " + where + ": " + problem);
    }

    const json& Need(const char* field) {
        used_.push_back(field);
        auto it = node_.find(field);
        if (it == node_.end()) Fail(field, "missing");
        return *it;
    }

    bool Has(const char* field) const { return node_.contains(field); }

    int Frame() {
        const json& j = Need("frame");
        if (!j.is_number_integer())
            Fail("frame", std::string("expected a whole number, found ") + KindOf(j));
        const long long f = j.get<long long>();
        if (f < 0 || f > 100000000) Fail("frame", "must be between 0 and 100000000");
        return static_cast<int>(f);
    }

    std::string Text(const char* field) {
        const json& j = Need(field);
        if (!j.is_string()) Fail(field, std::string("expected a text, found ") + KindOf(j));
        return j.get<std::string>();
    }

    bool Bool(const char* field) {
        const json& j = Need(field);
        if (!j.is_boolean()) Fail(field, std::string("expected true or false, found ") + KindOf(j));
        return j.get<bool>();
    }

    float Number(const char* field) {
        const json& j = Need(field);
        if (!j.is_number()) Fail(field, std::string("expected a number, found ") + KindOf(j));
        const double v = j.get<double>();
        if (!std::isfinite(v)) Fail(field, "not a finite number");
        return static_cast<float>(v);
    }

    Vector2 Point(const char* field) {
        const json& j = Need(field);
        if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
            Fail(field, "expected a point [x, y] in pixels");
        const double x = j[0].get<double>(), y = j[1].get<double>();
        if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 1e6 || std::abs(y) > 1e6)
            Fail(field, "not a usable pixel position");
        return {static_cast<float>(x), static_cast<float>(y)};
    }

    void CheckUnknown() const {
        for (auto it = node_.begin(); it != node_.end(); ++it)
            if (std::find(used_.begin(), used_.end(), it.key()) == used_.end())
                Fail(it.key(), "no such field");
    }

private:
    const json& node_;
    std::string file_;
    std::string path_;
    std::vector<std::string> used_;
};

InputTimeline::Event ReadEvent(const json& node, const std::string& file, const std::string& path) {
    using Kind = InputTimeline::Event::Kind;
    if (!node.is_object())
        throw AssetError(file + ": " + path + ": expected an event object, found " + KindOf(node));
    EventReader r(node, file, path);
    InputTimeline::Event e;
    e.frame = r.Frame();
    const char* kinds[] = {"key", "axis", "tap", "pointer", "click"};
    int found = 0;
    for (const char* k : kinds) found += r.Has(k) ? 1 : 0;
    if (found != 1)
        r.Fail("", found == 0 ? "needs one of key, axis, tap, pointer, click"
                              : "has more than one of key, axis, tap, pointer, click");
    if (r.Has("key")) {
        e.kind = Kind::Key;
        const std::string name = r.Text("key");
        if (!KeyCodeFromName(name, e.key)) r.Fail("key", "unknown key '" + name + "'");
        e.down = r.Bool("down");
    } else if (r.Has("axis")) {
        e.kind = Kind::Axis;
        e.axis = r.Text("axis");
        if (e.axis != "Horizontal" && e.axis != "Vertical")
            r.Fail("axis", "'" + e.axis + "' is not one of Horizontal, Vertical");
        e.value = r.Number("value");
        if (e.value < -1 || e.value > 1) r.Fail("value", "must be between -1 and 1");
    } else if (r.Has("tap")) {
        e.kind = Kind::Tap;
        e.position = r.Point("tap");
    } else if (r.Has("pointer")) {
        e.kind = Kind::Pointer;
        const std::string action = r.Text("pointer");
        if (action == "down")
            e.pointer = PointerAction::Down;
        else if (action == "move")
            e.pointer = PointerAction::Move;
        else if (action == "up")
            e.pointer = PointerAction::Up;
        else
            r.Fail("pointer", "'" + action + "' is not one of down, move, up");
        e.position = r.Point("pos");
    } else {
        e.kind = Kind::Click;
        e.path = r.Text("click");
        if (e.path.empty()) r.Fail("click", "empty object path");
    }
    r.CheckUnknown();
    return e;
}

}  // namespace

InputTimeline InputTimeline::FromJson(const json& j, const std::string& file) {
    if (!j.is_object())
        throw AssetError(file + ": expected an object with \"events\", found " + KindOf(j));
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "events") throw AssetError(file + ": " + it.key() + ": no such field");
    auto events = j.find("events");
    if (events == j.end()) throw AssetError(file + ": events: missing");
    if (!events->is_array())
        throw AssetError(file + ": events: expected a list of events, found " + KindOf(*events));
    InputTimeline t;
    t.file_ = file;
    for (size_t i = 0; i < events->size(); ++i)
        t.events_.push_back(ReadEvent((*events)[i], file, "events[" + std::to_string(i) + "]"));
    std::stable_sort(t.events_.begin(), t.events_.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });
    for (size_t i = 0; i < t.events_.size();) {
        size_t end = i;
        while (end < t.events_.size() && t.events_[end].frame == t.events_[i].frame) ++end;
        if (end - i > kMaxEventsPerFrame)
            throw AssetError(file + ": events: frame " + std::to_string(t.events_[i].frame) +
                             " has " + std::to_string(end - i) + " events, at most " +
                             std::to_string(kMaxEventsPerFrame) + " a frame");
        i = end;
    }
    return t;
}

InputTimeline InputTimeline::Load(const std::string& file) {
    return FromJson(ReadJsonFile(file, kMaxFileBytes), file);
}

}  // namespace engine
