#pragma once

// Behaviours attached to states of an animator controller by class name:
//
//   "behaviours": [ { "type": "StateBehaviourEvent" } ]
//
// The controller holds one copy read from its file (so a wrong field is found at load); every
// Animator playing the controller makes its own copies, so listeners added to one guard's
// behaviour never hear another guard. Register a class in its .cpp with
// TIPTOE_STATE_BEHAVIOUR(Type); its fields are declared in Reflect like a component's.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Reflection.h"

namespace engine {

class Animator;
struct AnimatorStateInfo;

class StateMachineBehaviour {
public:
    virtual ~StateMachineBehaviour() = default;
    // The name it was registered under ("" when unregistered).
    const std::string& TypeName() const { return typeName_; }

    virtual void Reflect(FieldVisitor& /*visitor*/) {}

    // When the state starts to play (at the start of a transition into it).
    virtual void OnStateEnter(Animator& /*animator*/, const AnimatorStateInfo& /*state*/,
                              int /*layer*/) {}
    // Every animate phase while the state plays, after its time has advanced.
    virtual void OnStateUpdate(Animator& /*animator*/, const AnimatorStateInfo& /*state*/,
                               int /*layer*/) {}
    // When the state has been left (at the end of the transition out of it, or at once when
    // it is left without a blend, by Play, or when the animator changes to another machine).
    virtual void OnStateExit(Animator& /*animator*/, const AnimatorStateInfo& /*state*/,
                             int /*layer*/) {}

private:
    friend class StateBehaviourRegistry;
    std::string typeName_;
};

class StateBehaviourRegistry {
public:
    using Factory = std::function<std::unique_ptr<StateMachineBehaviour>()>;
    static void Add(std::string name, Factory make);
    // A new behaviour of the named class, or none when no class has that name.
    static std::unique_ptr<StateMachineBehaviour> Create(std::string_view name);
    // A new behaviour of the same class with the same field values.
    static std::unique_ptr<StateMachineBehaviour> Clone(StateMachineBehaviour& original);
};

template <class T>
struct StateBehaviourRegistrar {
    explicit StateBehaviourRegistrar(const char* name) {
        StateBehaviourRegistry::Add(name, [] { return std::make_unique<T>(); });
    }
};

#define TIPTOE_STATE_BEHAVIOUR(Type)                                                     \
    [[maybe_unused]] static const ::engine::StateBehaviourRegistrar<Type> TIPTOE_CONCAT( \
        tiptoeStateBehaviour_, __COUNTER__)(#Type)

// One entry of a state's "behaviours" list: the class name, then that class's own fields.
struct StateBehaviourSlot {
    std::string type;
    std::shared_ptr<StateMachineBehaviour> behaviour;
    void Reflect(FieldVisitor& v);
};

}  // namespace engine
