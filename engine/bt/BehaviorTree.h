#pragma once

// The component that runs a behaviour tree for the scene object it sits on (the tree's owner).
//
// It builds its own task instances from `externalBehavior` the first time the tree starts
// (OnAwake of every task runs then), starts on Start when `startWhenEnabled`, and ticks once per
// frame in its Update. A tick first re-evaluates the conditionals that aborting composites
// watch (see Composite); when one has changed, the branch it interrupts ends (OnEnd, deepest
// task first) and the flow moves to that conditional; then the tree runs from the root down to
// the running tasks. Disabling the component or DisableBehavior() ends every running task.
//
// Variables are made from the asset's declarations on first use, so code may read and write
// them (GetVariable, SetVariableValue) before the tree starts, e.g. in Awake; the `variables`
// field gives scene values to some of them when they are made.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/bt/ExternalBehaviorTree.h"
#include "engine/bt/SharedVariable.h"
#include "engine/core/Component.h"
#include "engine/core/Delegate.h"
#include "engine/core/Value.h"

namespace engine {

class Task;
class Composite;
enum class TaskStatus;

class BehaviorTree : public Behaviour {
public:
    // A scene's value for one tree variable: {"name": "Mover", "value": "#mover"}.
    struct VariableValue {
        std::string name;
        Value value;
        void Reflect(FieldVisitor& v);
    };

    std::shared_ptr<ExternalBehaviorTree> externalBehavior;
    // Empty: the tree file's name.
    std::string behaviorName;
    bool startWhenEnabled = true;
    // Start again from the root on the tick after the root has finished; otherwise stop.
    bool restartWhenComplete = false;
    std::vector<VariableValue> variables;

    // Starts the tree (from the root), or resumes it after DisableBehavior(true).
    void EnableBehavior();
    // Stops the tree, ending every running task; with `pause` the running tasks keep their
    // state, are not ended, and EnableBehavior resumes them. Safe to call from inside a task.
    void DisableBehavior(bool pause = false);
    bool IsRunning() const { return state_ == State::Running; }
    bool IsPaused() const { return state_ == State::Paused; }
    // Swaps the tree asset: the old tree is stopped and its variables dropped.
    void SetExternalBehavior(std::shared_ptr<ExternalBehaviorTree> tree);

    // The leaf tasks that are running now, in tree order.
    std::vector<Task*> GetActiveTasks() const;
    Task* RootTask() const { return root_.get(); }
    std::string GetBehaviorName() const;

    // A tree variable by name, or nullptr.
    SharedVariable* GetVariable(std::string_view name);
    template <class T>
    T* GetVariable(std::string_view name) {
        return dynamic_cast<T*>(GetVariable(name));
    }
    // Writes a variable: plain values (bool, int, float, text, Value), objects (a pointer or a
    // Ref, adapted to the variable's class; nullptr clears), a shared variable of the same
    // type, or any value of the variable's own value type. False when there is no such
    // variable or the value does not fit.
    template <class V>
    bool SetVariableValue(std::string_view name, const V& value);
    bool SetVariable(std::string_view name, const SharedVariable& value);
    const std::vector<std::unique_ptr<SharedVariable>>& GetAllVariables();

    // One tick, as Update runs it.
    void Tick();

    // Called when the root finishes, with its status.
    CallbackList<TaskStatus> onBehaviorEnd;

    ~BehaviorTree() override;
    void Reflect(FieldVisitor& visitor) override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    enum class State { Stopped, Running, Paused, Completed };
    struct Watch {
        Task* slotTask;  // the watched child of the composite (a conditional, maybe decorated)
        Composite* composite;
        int slot;
        TaskStatus last;
    };

    void EnsureVariables();
    bool EnsureTree();
    void Stop();
    TaskStatus Run(Task& task);
    void Activate(Task& task);
    void Finish(Task& task, TaskStatus status);
    void Interrupt(Task& task);
    void Upsert(const Watch& watch);
    void Reevaluate();
    Task* LowerPriorityRunning(const Composite& composite) const;
    void AbortLowerPriority(const Watch& watch, TaskStatus status, Task& running);

    std::vector<std::unique_ptr<SharedVariable>> vars_;
    bool varsReady_ = false;
    std::unique_ptr<Task> root_;
    std::vector<Task*> tasks_;  // depth first
    std::vector<Watch> watches_;
    State state_ = State::Stopped;
    bool started_ = false;
    bool ticking_ = false;
    bool enabling_ = false;
    int deferredStop_ = 0;  // 1: stop, 2: pause, after the tick
};

namespace bt_detail {
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
}  // namespace bt_detail

template <class V>
bool BehaviorTree::SetVariableValue(std::string_view name, const V& value) {
    SharedVariable* var = GetVariable(name);
    if (!var) return false;
    if constexpr (std::is_same_v<V, std::nullptr_t>) {
        return var->SetObject(nullptr);
    } else if constexpr (std::is_pointer_v<V> && !std::is_same_v<std::decay_t<V>, const char*> &&
                         !std::is_same_v<std::decay_t<V>, char*>) {
        using P = std::remove_cv_t<std::remove_pointer_t<V>>;
        static_assert(std::is_base_of_v<Object, P>, "only objects are stored through pointers");
        return var->SetObject(const_cast<P*>(value));
    } else if constexpr (bt_detail::IsRef<V>::value) {
        return var->SetObject(value.Get());
    } else if constexpr (std::is_base_of_v<SharedVariable, V>) {
        return var->CopyValueFrom(value);
    } else if constexpr (std::is_same_v<V, Value>) {
        return var->SetFromValue(value);
    } else if constexpr (std::is_array_v<V> || std::is_same_v<std::decay_t<V>, const char*>) {
        return var->SetFromValue(Value(std::string(value)));
    } else {
        if (auto* typed = dynamic_cast<SharedValue<V>*>(var)) {
            typed->SetValue(value);
            return true;
        }
        if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, int> ||
                      std::is_same_v<V, float> || std::is_same_v<V, std::string>)
            return var->SetFromValue(Value(value));
        else if constexpr (std::is_same_v<V, double>)
            return var->SetFromValue(Value(static_cast<float>(value)));
        return false;
    }
}

}  // namespace engine
