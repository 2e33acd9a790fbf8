#pragma once

// What an Animator plays: a state machine over parameters (AnimatorController), or such a
// machine with some of its clips swapped (AnimatorOverrideController, a skin's animation set).
// A controller file is checked when it is loaded: every state a transition names, every
// parameter a condition or a speed names, and that the test fits the parameter's kind; the
// first fault is an AssetError naming the file and the field.
//
//   { "type": "AnimatorController",
//     "parameters": [ { "name": "Move", "type": "Bool" }, { "name": "Get", "type": "Trigger" } ],
//     "layers": [ { "name": "Base", "defaultState": "Idle",
//       "states": [ { "name": "Idle", "clip": "@Animations/Clips/Idle",
//                     "transitions": [ { "destination": "Walk", "duration": 0.15,
//                                        "conditions": [ { "parameter": "Move", "mode": "If" } ] }
//                                        ] },
//                   { "name": "Walk", "clip": { "name": "Walk", "length": 1, ... },
//                     "speedParameter": "MoveSpeed" } ],
//       "anyStateTransitions": [ ... ] } ] }

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/StateMachineBehaviour.h"
#include "engine/core/Asset.h"
#include "engine/core/Reflection.h"

namespace engine {

class AnimatorController;

enum class AnimatorControllerParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };

struct AnimatorControllerParameter {
    std::string name;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
    void Reflect(FieldVisitor& v) {
        v("name", name);
        v("type", type);
        v("defaultFloat", defaultFloat);
        v("defaultInt", defaultInt);
        v("defaultBool", defaultBool);
    }
};

// If/IfNot test bools and triggers (a trigger only with If); Greater/Less test floats and
// ints; Equals/NotEqual test ints.
enum class AnimatorConditionMode {
    If = 1,
    IfNot = 2,
    Greater = 3,
    Less = 4,
    Equals = 6,
    NotEqual = 7
};

struct AnimatorCondition {
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    std::string parameter;
    float threshold = 0;
    void Reflect(FieldVisitor& v) {
        v("mode", mode);
        v("parameter", parameter);
        v("threshold", threshold);
    }
    int parameterIndex = -1;  // filled when the controller is checked
};

struct AnimatorStateTransition {
    std::string destination;
    std::vector<AnimatorCondition> conditions;
    // With an exit time the transition waits until the state's normalised time reaches
    // exitTime (for a looping state below 1: each time its loop passes that fraction).
    bool hasExitTime = false;
    float exitTime = 1;
    // Crossfade length in seconds; 0 switches at once.
    float duration = 0.1f;
    // Normalised time at which the destination starts.
    float offset = 0;
    // Any-state transitions only: may it restart the state that is already playing?
    bool canTransitionToSelf = false;
    void Reflect(FieldVisitor& v) {
        v("destination", destination);
        v("conditions", conditions);
        v("hasExitTime", hasExitTime);
        v("exitTime", exitTime);
        v("duration", duration);
        v("offset", offset);
        v("canTransitionToSelf", canTransitionToSelf);
    }
    int destinationIndex = -1;  // filled when the controller is checked
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<AnimationClip> clip;  // none: an empty state that poses nothing
    float speed = 1;
    std::string speedParameter;  // a float parameter multiplying `speed`; "" for none
    std::vector<StateBehaviourSlot> behaviours;
    std::vector<AnimatorStateTransition> transitions;
    void Reflect(FieldVisitor& v) {
        v("name", name);
        v("clip", clip);
        v("speed", speed);
        v("speedParameter", speedParameter);
        v("behaviours", behaviours);
        v("transitions", transitions);
    }
    int speedParameterIndex = -1;  // filled when the controller is checked
};

// Layers play side by side; each later one overrides the bones its clips animate, by its
// weight (an arms layer holds a carried box while the base layer walks).
struct AnimatorControllerLayer {
    std::string name = "Base Layer";
    float weight = 1;
    std::string defaultState;  // "" for the first state
    std::vector<AnimatorState> states;
    std::vector<AnimatorStateTransition> anyStateTransitions;
    void Reflect(FieldVisitor& v) {
        v("name", name);
        v("weight", weight);
        v("defaultState", defaultState);
        v("states", states);
        v("anyStateTransitions", anyStateTransitions);
    }
    int defaultIndex = 0;  // of defaultState, filled when the controller is checked
};

class RuntimeAnimatorController : public Asset {
public:
    // The state machine this controller plays.
    virtual const AnimatorController& Machine() const = 0;
    // The clip a state of Machine() plays here.
    virtual std::shared_ptr<AnimationClip> ClipOf(const AnimatorState& state) const = 0;
    // Every clip the controller plays, each once, in stored order (layer by layer, state by
    // state), as played here (overridden clips replaced).
    const std::vector<std::shared_ptr<AnimationClip>>& animationClips() const { return clips_; }
    // Loads any kind of controller file (the loader Resources uses for controllers).
    static std::shared_ptr<Asset> LoadFile(const std::string& file);

protected:
    std::vector<std::shared_ptr<AnimationClip>> clips_;
};

class AnimatorController : public RuntimeAnimatorController {
public:
    std::vector<AnimatorControllerParameter> parameters;
    std::vector<AnimatorControllerLayer> layers;

    void Reflect(FieldVisitor& v) override;
    const AnimatorController& Machine() const override { return *this; }
    std::shared_ptr<AnimationClip> ClipOf(const AnimatorState& state) const override {
        return state.clip;
    }

    // Index of a parameter or of a state of a layer, -1 when there is none.
    int FindParameter(const std::string& name) const;
    int FindState(int layer, const std::string& name) const;

    // Checks the machine; throws AssetError naming `file` and the field.
    void Validate(const std::string& file, const std::string& where);

private:
    std::unordered_map<std::string, int> parameterIndex_;
    std::vector<std::unordered_map<std::string, int>> stateIndex_;
};

}  // namespace engine

TIPTOE_ENUM(engine::AnimatorControllerParameterType, {"Float", 1}, {"Int", 3}, {"Bool", 4},
            {"Trigger", 9})
TIPTOE_ENUM(engine::AnimatorConditionMode, {"If", 1}, {"IfNot", 2}, {"Greater", 3}, {"Less", 4},
            {"Equals", 6}, {"NotEqual", 7})
