/*
 * Builds a character from a prefab with an event recorder attached, and steps the runtime by
 * simulated seconds. A test starts a Runtime on kGameAssets, calls MakePerson, drives the returned
 * animator, then reads the recorder.
 */
#pragma once

// The game's character rigs, loaded from the real assets, for the rig and screenshot tests.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/IAnimationEventReceiver.h"
#include "engine/anim/StateMachineBehaviour.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"

namespace animtest {

inline const std::string kGameAssets = std::string(TIPTOE_SOURCE_DIR) + "/assets";

// Stands in for the game's state-exit behaviour, which the guard's hit state names.
class StateBehaviourEvent : public engine::StateMachineBehaviour {
public:
    int exits = 0;
    void OnStateExit(engine::Animator&, const engine::AnimatorStateInfo&, int) override { ++exits; }
};

class EventRecorder : public engine::Behaviour, public engine::IAnimationEventReceiver {
public:
    std::vector<std::string> names;
    std::function<void(const std::string&)> onEvent;
    void OnAnimationEvent(const std::string& name) override {
        names.push_back(name);
        // The name is stored first, so a callback that calls Count already sees this event.
        if (onEvent) onEvent(name);
    }
    int Count(const std::string& name) const {
        return static_cast<int>(std::count(names.begin(), names.end(), name));
    }
};

struct Person {
    engine::SceneObject* root = nullptr;
    engine::Animator* animator = nullptr;
    EventRecorder* events = nullptr;
};

inline Person MakePerson(const std::string& rig, engine::Vector3 at = {0, 0, 0}, float yaw = 0) {
    Person p;
    auto* prefab = engine::Resources::Load<engine::SceneObject>(rig);
    // A rig that does not load gives a Person with all three pointers null.
    if (!prefab) return p;
    p.root = engine::Instantiate(prefab, at, engine::math::Euler(0, yaw, 0));
    p.animator = p.root->GetComponent<engine::Animator>();
    p.events = p.root->AddComponent<EventRecorder>();
    return p;
}

inline void StepFor(engine::Runtime& rt, float seconds, float dt = 1.f / 60) {
    // Adding 0.5 rounds to the nearest whole step: 0.5 s at 1/60 is 30 steps, even when the
    // division lands just under 30.
    for (int i = 0, n = static_cast<int>(seconds / dt + 0.5f); i < n; ++i) rt.Step(dt);
}

}  // namespace animtest
