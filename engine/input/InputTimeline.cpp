/*
 * Converts a timeline of input events, with an optional block of run settings, between JSON and
 * InputTimeline. Load reads a file and FromJson validates it: events pass through ReadEvent and
 * its EventReader, the run block through ReadRun, and the first fault found throws an AssetError
 * naming the file and the place. Loaded events are ordered by frame, and no frame holds more than
 * kMaxEventsPerFrame. ToJson and Save go the other way with the same field names, so a field
 * changed on one side has to change on the other.
 */
#include "engine/input/InputTimeline.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/Asset.h"
#include "engine/core/JsonFile.h"
#include "engine/core/NumberText.h"

namespace engine {

using nlohmann::json;

namespace {

// Wording for error messages. The library has separate types for signed, unsigned and floating
// numbers, and all three fall to the default.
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
    // The node is held by reference and must outlive the reader. It has to be an object, which
    // ReadEvent checks before making one.
    EventReader(const json& node, std::string file, std::string path)
        : node_(node), file_(std::move(file)), path_(std::move(path)) {}

    // An empty field blames the whole event. With file "a.json", path "events[3]" and field
    // "down", the message starts "a.json: events[3].down: ".
    [[noreturn]] void Fail(std::string_view field, const std::string& problem) const {
        std::string where = path_;
        if (!field.empty()) where += "." + std::string(field);
        throw AssetError(file_ + ": " + where + ": " + problem);
    }

    // All the typed readers below fetch their field here, which also records its name in used_.
    // That record is what CheckUnknown later accepts.
    const json& Need(const char* field) {
        used_.push_back(field);
        auto it = node_.find(field);
        if (it == node_.end()) Fail(field, "missing");
        return *it;
    }

    // Only asks, without recording the name, so testing for a field does not make it an accepted
    // one.
    bool Has(const char* field) const { return node_.contains(field); }

    int Frame() {
        const json& j = Need("frame");
        // The type counts, not the value: 3.0 is a floating number in JSON and is refused where 3
        // is accepted.
        if (!j.is_number_integer())
            Fail("frame", std::string("expected a whole number, found ") + KindOf(j));
        const long long f = j.get<long long>();
        // Checked while still a long long, so the cast to int below cannot cut anything off.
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
        // The limit applies to both signs, so a point may lie outside the screen, but not absurdly
        // far.
        if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 1e6 || std::abs(y) > 1e6)
            Fail(field, "not a usable pixel position");
        return {static_cast<float>(x), static_cast<float>(y)};
    }

    // Has to run after every field of the event has been read, since any name not yet recorded
    // counts as unknown. A key event that also has "pos" fails here, because the key branch never
    // reads "pos".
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

// An event has no type field: its kind follows from which one of seven fields is present, and
// exactly one must be. The branch for that kind then reads the fields that belong to it, and
// CheckUnknown refuses the rest.
InputTimeline::Event ReadEvent(const json& node, const std::string& file, const std::string& path) {
    using Kind = InputTimeline::Event::Kind;
    if (!node.is_object())
        throw AssetError(file + ": " + path + ": expected an event object, found " + KindOf(node));
    EventReader r(node, file, path);
    InputTimeline::Event e;
    e.frame = r.Frame();
    const char* kinds[] = {"key", "axis", "tap", "pointer", "click", "mouse", "focus"};
    int found = 0;
    for (const char* k : kinds) found += r.Has(k) ? 1 : 0;
    if (found != 1)
        r.Fail("", found == 0
                       ? "needs one of key, axis, tap, pointer, click, mouse, focus"
                       : "has more than one of key, axis, tap, pointer, click, mouse, focus");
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
        // Number has already refused NaN, which would slip through this test because both
        // comparisons are false for it.
        if (e.value < -1 || e.value > 1) r.Fail("value", "must be between -1 and 1");
    } else if (r.Has("tap")) {
        e.kind = Kind::Tap;
        e.position = r.Point("tap");
    } else if (r.Has("pointer") || r.Has("mouse")) {
        // A finger, or the mouse's left button: the same three actions.
        const char* field = r.Has("pointer") ? "pointer" : "mouse";
        e.kind = r.Has("pointer") ? Kind::Pointer : Kind::Mouse;
        const std::string action = r.Text(field);
        if (action == "down")
            e.pointer = PointerAction::Down;
        else if (action == "move")
            e.pointer = PointerAction::Move;
        else if (action == "up")
            e.pointer = PointerAction::Up;
        else
            r.Fail(field, "'" + action + "' is not one of down, move, up");
        e.position = r.Point("pos");
    } else if (r.Has("focus")) {
        e.kind = Kind::Focus;
        e.focus = r.Bool("focus");
    } else {
        // Exactly one kind was found and the other six are ruled out, so "click" is present.
        e.kind = Kind::Click;
        e.path = r.Text("click");
        if (e.path.empty()) r.Fail("click", "empty object path");
    }
    r.CheckUnknown();
    return e;
}

// The counterpart of EventReader::Fail for the run block. The field may carry an index, as in
// "run.window[0]: must be between 64 and 8192".
[[noreturn]] void RunFail(const std::string& file, const std::string& field,
                          const std::string& problem) {
    throw AssetError(file + ": run." + field + ": " + problem);
}

// The result is cast to int after the range check, so lo and hi must themselves fit an int.
int WholeNumber(const json& j, const std::string& file, const std::string& field, long long lo,
                long long hi) {
    if (!j.is_number_integer())
        RunFail(file, field, std::string("expected a whole number, found ") + KindOf(j));
    const long long v = j.get<long long>();
    if (v < lo || v > hi)
        RunFail(file, field,
                "must be between " + std::to_string(lo) + " and " + std::to_string(hi));
    return static_cast<int>(v);
}

// The value is kept as text with its kind beside it, and the JSON spelling decides the kind: 1
// becomes an Int, 1.0 a Float and "1" a Text.
InputTimeline::Setting ReadSetting(const std::string& key, const json& j, const std::string& file) {
    using Setting = InputTimeline::Setting;
    Setting s;
    s.key = key;
    if (key.empty()) RunFail(file, "settings", "empty key");
    // Whole numbers have to be tested first, because is_number is true for them as well and would
    // turn them into floats.
    if (j.is_number_integer()) {
        const long long v = j.get<long long>();
        if (v < INT32_MIN || v > INT32_MAX)
            RunFail(file, "settings." + key, "does not fit a stored whole number");
        s.kind = Setting::Kind::Int;
        s.value = std::to_string(v);
    } else if (j.is_number()) {
        const double v = j.get<double>();
        // The largest float is about 3.4028e38, so anything within this limit survives the cast to
        // float without overflowing.
        if (!std::isfinite(v) || std::abs(v) > 3.4e38)
            RunFail(file, "settings." + key, "not a finite number");
        s.kind = Setting::Kind::Float;
        s.value = ShortestText(static_cast<float>(v));
    } else if (j.is_string()) {
        s.kind = Setting::Kind::Text;
        s.value = j.get<std::string>();
    } else {
        RunFail(file, "settings." + key,
                std::string("expected a number or a text, found ") + KindOf(j));
    }
    return s;
}

// Walks the fields that are there instead of asking for the expected ones. Each known field is
// therefore optional, and an unknown one ends in the last else.
InputTimeline::Run ReadRun(const json& j, const std::string& file) {
    if (!j.is_object()) RunFail(file, "", std::string("expected an object, found ") + KindOf(j));
    InputTimeline::Run run;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        const json& v = it.value();
        if (k == "seed") {
            // The JSON parser stores a number without a minus sign as unsigned, so -1 already
            // fails the type test. A document built in code must hold the seed as an unsigned type
            // too: a plain int 5 would be refused.
            if (!v.is_number_unsigned() || v.get<unsigned long long>() > UINT32_MAX)
                RunFail(file, k, "expected a whole number from 0 to 4294967295");
            run.seed = static_cast<unsigned>(v.get<unsigned long long>());
        } else if (k == "level") {
            run.level = WholeNumber(v, file, k, 1, 100000);
        } else if (k == "window") {
            if (!v.is_array() || v.size() != 2) RunFail(file, k, "expected [width, height]");
            run.window = std::array<int, 2>{WholeNumber(v[0], file, k + "[0]", 64, 8192),
                                            WholeNumber(v[1], file, k + "[1]", 64, 8192)};
        } else if (k == "safeArea") {
            if (!v.is_array() || v.size() != 4)
                RunFail(file, k, "expected [left, top, right, bottom] in pixels");
            std::array<float, 4> a{};
            for (size_t i = 0; i < 4; ++i) {
                // The type test comes first because get<double> on a text would throw the JSON
                // library's own exception instead of an AssetError with the field's name.
                if (!v[i].is_number() || !std::isfinite(v[i].get<double>()) ||
                    v[i].get<double>() < 0 || v[i].get<double>() > 8192)
                    RunFail(file, k + "[" + std::to_string(i) + "]", "expected 0 to 8192 pixels");
                a[i] = static_cast<float>(v[i].get<double>());
            }
            run.safeArea = a;
        } else if (k == "settings") {
            if (!v.is_object()) RunFail(file, k, "expected an object of stored settings");
            // The JSON library keeps an object's members sorted by key, so the settings arrive in
            // key order, not in the order of the file.
            for (auto s = v.begin(); s != v.end(); ++s)
                run.settings.push_back(ReadSetting(s.key(), s.value(), file));
        } else if (k == "frameTimes") {
            if (!v.is_array()) RunFail(file, k, "expected a list of seconds per frame");
            run.frameTimes.reserve(v.size());
            for (size_t i = 0; i < v.size(); ++i) {
                const json& t = v[i];
                // Zero is refused, while exactly 1 second is allowed. The length of the list is
                // not compared with the frames of the events.
                if (!t.is_number() || !std::isfinite(t.get<double>()) || t.get<double>() <= 0 ||
                    t.get<double>() > 1)
                    RunFail(file, k + "[" + std::to_string(i) + "]",
                            "expected seconds above 0 and at most 1");
                run.frameTimes.push_back(static_cast<float>(t.get<double>()));
            }
        } else {
            RunFail(file, k, "no such field");
        }
    }
    return run;
}

// These are the words ReadEvent accepts for a pointer or mouse action, so the two must change
// together.
const char* ActionName(PointerAction a) {
    return a == PointerAction::Down ? "down" : a == PointerAction::Move ? "move" : "up";
}

// Writes just the fields that belong to the kind. Anything extra would make CheckUnknown refuse
// the event when it is read back.
json EventToJson(const InputTimeline::Event& e) {
    using Kind = InputTimeline::Event::Kind;
    json j = {{"frame", e.frame}};
    auto point = [](Vector2 p) { return json::array({p.x, p.y}); };
    switch (e.kind) {
        case Kind::Key:
            // A json text cannot be built from a null pointer, so a key without a name gets a
            // fixed word instead.
            j["key"] = KeyCodeName(e.key) ? KeyCodeName(e.key) : "None";
            j["down"] = e.down;
            break;
        case Kind::Axis:
            j["axis"] = e.axis;
            j["value"] = e.value;
            break;
        case Kind::Tap:
            j["tap"] = point(e.position);
            break;
        case Kind::Pointer:
        case Kind::Mouse:
            j[e.kind == Kind::Pointer ? "pointer" : "mouse"] = ActionName(e.pointer);
            j["pos"] = point(e.position);
            break;
        case Kind::Click:
            j["click"] = e.path;
            break;
        case Kind::Focus:
            j["focus"] = e.focus;
            break;
    }
    return j;
}

// The reverse of ReadSetting. The stored kind decides, not the look of the text, so a Text "12"
// stays a string. Int and Float values must hold numeric text, as ReadSetting produces, because
// stoll and stof throw on anything else.
json SettingToJson(const InputTimeline::Setting& s) {
    using Kind = InputTimeline::Setting::Kind;
    if (s.kind == Kind::Text) return s.value;
    if (s.kind == Kind::Int) return std::stoll(s.value);
    // Written as a float with a fraction, so that it reads back as a float.
    return static_cast<double>(std::stof(s.value));
}

}  // namespace

json InputTimeline::ToJson() const {
    json events = json::array();
    for (const Event& e : events_) events.push_back(EventToJson(e));
    json out = {{"events", std::move(events)}};
    // Without a run block the "run" field is left out altogether. With one, settings and
    // frameTimes are written even when empty, the other fields only when they are set.
    if (!run_) return out;
    json run = json::object();
    if (run_->seed) run["seed"] = *run_->seed;
    if (run_->level) run["level"] = *run_->level;
    if (run_->window) run["window"] = {(*run_->window)[0], (*run_->window)[1]};
    if (run_->safeArea)
        run["safeArea"] = {(*run_->safeArea)[0], (*run_->safeArea)[1], (*run_->safeArea)[2],
                           (*run_->safeArea)[3]};
    json settings = json::object();
    // Keys are unique in a JSON object: if two settings share one, the later replaces the earlier.
    for (const Setting& s : run_->settings) settings[s.key] = SettingToJson(s);
    run["settings"] = std::move(settings);
    run["frameTimes"] = run_->frameTimes;
    out["run"] = std::move(run);
    return out;
}

void InputTimeline::Save(const std::string& file) const {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) out << ToJson().dump() << "\n";
    // One test covers both a file that did not open, where the write was skipped, and a stream
    // that went bad while writing.
    if (!out) throw AssetError(file + ": cannot be written");
}

// Reads nothing from disk: the file name serves the error messages and is kept in file_. At the
// top level only "events" and "run" are allowed, and "events" must be there, though its list may
// be empty.
InputTimeline InputTimeline::FromJson(const json& j, const std::string& file) {
    if (!j.is_object())
        throw AssetError(file + ": expected an object with \"events\", found " + KindOf(j));
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "events" && it.key() != "run")
            throw AssetError(file + ": " + it.key() + ": no such field");
    auto events = j.find("events");
    if (events == j.end()) throw AssetError(file + ": events: missing");
    if (!events->is_array())
        throw AssetError(file + ": events: expected a list of events, found " + KindOf(*events));
    InputTimeline t;
    t.file_ = file;
    for (size_t i = 0; i < events->size(); ++i)
        t.events_.push_back(ReadEvent((*events)[i], file, "events[" + std::to_string(i) + "]"));
    // The sort is stable, so a down and an up on the same frame keep the order in which they were
    // listed. It comes after reading, so that an error's "events[i]" still counts positions as
    // they stand in the file.
    std::stable_sort(t.events_.begin(), t.events_.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });
    // Counts each group of equal frames, which works only because the list is sorted by now. For
    // frames 5, 5, 9 the first pass has i = 0 and end = 2, a count of 2, and the next goes from 2
    // to 3, a count of 1.
    for (size_t i = 0; i < t.events_.size();) {
        size_t end = i;
        while (end < t.events_.size() && t.events_[end].frame == t.events_[i].frame) ++end;
        if (end - i > kMaxEventsPerFrame)
            throw AssetError(file + ": events: frame " + std::to_string(t.events_[i].frame) +
                             " has " + std::to_string(end - i) + " events, at most " +
                             std::to_string(kMaxEventsPerFrame) + " a frame");
        i = end;
    }
    if (auto run = j.find("run"); run != j.end()) t.run_ = ReadRun(*run, file);
    return t;
}

// Hands kMaxFileBytes to ReadJsonFile along with the name; the checks on the content itself are
// all in FromJson.
InputTimeline InputTimeline::Load(const std::string& file) {
    return FromJson(ReadJsonFile(file, kMaxFileBytes), file);
}

}  // namespace engine
