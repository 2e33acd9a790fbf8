#pragma once

// Plays a controller on a skeleton: the state machine of each layer advances in the animate
// phase of every frame (AnimationSystem), the pose of the bones the clips name is written to
// their local transforms, and the clips' events go to every component of this object that
// implements IAnimationEventReceiver.
//
// One animate step, per layer: the playing state (and the one faded into) advance by
// dt * speed * the state's speed; a crossfade that has run its duration ends (the old state's
// behaviours hear OnStateExit); when no crossfade runs, the any-state transitions and then the
// playing state's own are tried in order and the first that holds starts (its triggers are
// consumed, the new state's behaviours hear OnStateEnter); then the pose is applied, and the
// events passed in the step are delivered. Bones that some clip of the controller animates
// start every step from their pose at binding, so a state that leaves a bone alone shows it at
// rest ("write defaults").
//
// Parameters can be set before the controller is bound (another component's Awake) and keep
// their values by name and kind when the controller is exchanged; an exchange between a
// controller and its overrides also keeps the playing states and the state behaviours.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/HumanBodyBones.h"
#include "engine/anim/RuntimeAnimatorController.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace engine {

class StateMachineBehaviour;

struct AnimatorStateInfo {
    std::string name;  // "" when nothing plays
    int stateIndex = -1;
    float normalizedTime = 0;  // play time / length; counts loops (2.25: a quarter into the third)
    float length = 0;          // seconds of the state's clip (1 for a state without a clip)
    float speed = 1;           // the state's speed times its speed parameter
    bool loop = false;
    bool IsName(const std::string& n) const { return name == n; }
};

// An entry of the humanoid bone map: "humanBones": [ { "bone": "Hips", "transform": "#hips" } ].
// Bones missing from the map are found by name among the animator's descendants ("Hips").
struct HumanBone {
    HumanBodyBones bone = HumanBodyBones::Hips;
    Ref<Transform> transform;
    void Reflect(FieldVisitor& v) {
        v("bone", bone);
        v("transform", transform);
    }
};

class Animator : public Behaviour {
public:
    // Normal animators stand still while the game is paused (their steps are game time);
    // UnscaledTime ones (menus, the shop's tiles) go on, stepped by real time.
    enum class UpdateMode { Normal = 0, UnscaledTime = 2 };

    std::shared_ptr<RuntimeAnimatorController> runtimeAnimatorController;
    float speed = 1;
    UpdateMode updateMode = UpdateMode::Normal;
    std::vector<HumanBone> humanBones;

    Animator();
    ~Animator() override;

    // Parameters. Unknown names (with a controller bound) and kinds that do not match log one
    // error per name and change nothing.
    void SetBool(const std::string& name, bool value);
    void SetFloat(const std::string& name, float value);
    void SetInteger(const std::string& name, int value);
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool GetBool(const std::string& name);
    float GetFloat(const std::string& name);
    int GetInteger(const std::string& name);
    bool HasParameter(const std::string& name);

    // Switches at once to a state (layer -1: the first layer that has it), at a normalised time.
    void Play(const std::string& stateName, int layer = -1, float normalizedTime = 0);
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0);
    // The state faded into during a crossfade (empty info otherwise).
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer = 0);
    bool IsInTransition(int layer = 0);
    int LayerCount();

    // The transform of a humanoid bone, or none.
    Transform* GetBoneTransform(HumanBodyBones bone);

    // This animator's own copies of the state behaviours of its controller.
    template <class T>
    T* GetBehaviour();
    template <class T>
    std::vector<T*> GetBehaviours();

    // One animate step of `dt` seconds of game time (the AnimationSystem calls it).
    void Evaluate(float dt);
    // Binds the controller now (also done on first use and whenever the field changes).
    void Rebind();

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Param {
        std::string name;
        AnimatorControllerParameterType type;
        float f = 0;
        int i = 0;
        bool b = false;  // bools and triggers
    };
    struct StatePlay {
        int state = -1;
        double time = 0;  // seconds of clip time, unwrapped
        double prevTime = 0;
    };
    struct LayerRun {
        StatePlay current, next;
        bool inTransition = false;
        bool started = false;
        float transitionTime = 0, transitionDuration = 0;
        std::vector<std::vector<std::unique_ptr<StateMachineBehaviour>>> behaviours;  // per state
    };
    struct BonePose {
        Quaternion rotation{1, 0, 0, 0};
        Vector3 position{0, 0, 0};
    };
    struct Bone {
        Ref<Transform> transform;
        BonePose rest;
        bool rotation = false, position = false;  // channels some clip animates
    };

    void Sync();
    Param* FindParam(const std::string& name, AnimatorControllerParameterType type,
                     const char* action);
    const AnimatorController* Machine() const;
    const AnimationClip* ClipOf(int layer, int state) const;
    float LengthOf(int layer, int state) const;
    AnimatorStateInfo InfoOf(int layer, const StatePlay& play) const;
    void BindBones();
    void ResetLayers();
    void Advance(int layer, StatePlay& play, float dt);
    bool ConditionsHold(const AnimatorStateTransition& t) const;
    bool ExitTimePassed(const AnimatorStateTransition& t, int layer, const StatePlay& play) const;
    bool TryTransitions(int layer);
    void StartTransition(int layer, const AnimatorStateTransition& t);
    void Switch(int layer, int state, float normalizedTime, float duration);
    void Enter(int layer, const StatePlay& play);
    void Exit(int layer, const StatePlay& play);
    void SampleState(int layer, const StatePlay& play, std::vector<BonePose>& pose) const;
    void ApplyPose();
    void DeliverEvents();
    void LogOnce(const std::string& key, const std::string& line);

    std::shared_ptr<RuntimeAnimatorController> bound_;
    const AnimatorController* boundMachine_ = nullptr;
    std::vector<Param> params_;
    std::vector<LayerRun> layers_;
    std::vector<Bone> bones_;
    // Per clip, the bone index of each of its tracks (-1 for a path that names nothing here).
    std::vector<std::pair<const AnimationClip*, std::vector<int>>> trackBones_;
    // Per layer and state: the clip it plays here and its entry in trackBones_ (-1: none).
    struct StateClip {
        const AnimationClip* clip = nullptr;
        int tracks = -1;
    };
    std::vector<std::vector<StateClip>> stateClips_;
    std::vector<BonePose> pose_, layerPose_, nextPose_;  // scratch of ApplyPose
    std::vector<std::string> pendingEvents_;
    std::vector<std::string> logged_;
    std::array<Ref<Transform>, static_cast<size_t>(HumanBodyBones::LastBone)> boneCache_;
    bool evaluating_ =
        false;  // inside a step or a rebinding: a new binding waits for the next step
};

template <class T>
T* Animator::GetBehaviour() {
    Sync();
    for (auto& layer : layers_)
        for (auto& state : layer.behaviours)
            for (auto& b : state)
                if (auto* t = dynamic_cast<T*>(b.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> Animator::GetBehaviours() {
    Sync();
    std::vector<T*> out;
    for (auto& layer : layers_)
        for (auto& state : layer.behaviours)
            for (auto& b : state)
                if (auto* t = dynamic_cast<T*>(b.get())) out.push_back(t);
    return out;
}

}  // namespace engine

TIPTOE_ENUM(engine::Animator::UpdateMode, {"Normal", 0}, {"UnscaledTime", 2})
