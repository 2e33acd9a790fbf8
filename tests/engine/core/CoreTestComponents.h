/*
 * Gives the core tests two components to observe: one writes its lifecycle calls to a journal that
 * tests compare as a whole, the other carries fields of many kinds for a visitor to walk. Both
 * reflect their base class first, then their own fields under fixed names. The journal lives as
 * long as the process, so a test clears it before the steps it wants to check.
 */
#pragma once

// Small components that record what happens to them, for the core tests.

#include <string>
#include <vector>

#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"

namespace coretest {

// Every hook appends "<name>.<Hook>" to one shared journal.
inline std::vector<std::string>& Journal() {
    // The static of an inline function is one object across all translation units, so hooks and
    // tests see the same vector.
    static std::vector<std::string> j;
    return j;
}

class Recorder : public engine::Behaviour {
public:
    Recorder() = default;
    explicit Recorder(std::string t) : tag(std::move(t)) {}
    std::string tag = "r";
    void Reflect(engine::FieldVisitor& v) override {
        Behaviour::Reflect(v);
        v("tag", tag);
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    // With tag "a", Note("Awake") appends "a.Awake". The tag is read at the call, so it must be
    // set before the first hook runs.
    void Note(const char* hook) { Journal().push_back(tag + "." + hook); }
};

// The values leave a gap: a number such as 7 is a valid Mood but has no name in the table below.
enum class Mood { Calm = 0, Alert = 3 };

struct Settings {
    float strength = 1;
    std::vector<int> steps;
    void Reflect(engine::FieldVisitor& v) {
        v("strength", strength);
        v("steps", steps);
    }
};

// A component with one field of each kind the loader supports.
class Fields : public engine::Behaviour {
public:
    int count = 7;
    float speed = 1.5f;
    bool flag = false;
    std::string label = "none";
    engine::Vector3 offset{0, 0, 0};
    engine::Color tint;
    Mood mood = Mood::Calm;
    engine::Ref<engine::Transform> target;
    engine::Ref<Fields> peer;
    engine::Ref<engine::SceneObject> other;
    Settings settings;
    std::vector<std::string> names;
    void Reflect(engine::FieldVisitor& v) override {
        Behaviour::Reflect(v);
        v("count", count);
        v("speed", speed);
        v("flag", flag);
        v("label", label);
        v("offset", offset);
        v("tint", tint);
        v("mood", mood);
        v("target", target);
        v("peer", peer);
        v("other", other);
        v("settings", settings);
        v("names", names);
    }
};

}  // namespace coretest

TIPTOE_ENUM(coretest::Mood, {"Calm", 0}, {"Alert", 3})
