#pragma once

// The nodes of a behaviour tree. Leaves are Actions (they do something, possibly over several
// ticks) and Conditionals (a test, answered at once); ParentTasks (composites and decorators)
// decide which children run. Game tasks derive from Action or Conditional, declare their
// editor fields in Reflect, and register by name with TIPTOE_TASK(Type) in their .cpp.
//
// Hooks, as the tree calls them:
//   OnAwake   once, when the tree is built for its owner (variables already bound)
//   OnStart   each time the task becomes active
//   OnUpdate  every tick while active; the status says whether it has finished
//   OnEnd     when it stops being active: finished, interrupted by an abort, or the tree stopped

#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/bt/SharedVariable.h"
#include "engine/core/Reflection.h"

namespace engine {

class BehaviorTree;
class ParentTask;

enum class TaskStatus { Failure, Success, Running };

class Task {
public:
    virtual ~Task() = default;

    virtual void OnAwake() {}
    virtual void OnStart() {}
    // A task that does not define its own update succeeds at once.
    virtual TaskStatus OnUpdate() { return TaskStatus::Success; }
    virtual void OnEnd() {}

    // Editor fields, read from the tree file. Call the base first.
    virtual void Reflect(FieldVisitor& visitor);

    // The tree component that runs this task, and what it sits on (the task's transform).
    BehaviorTree* Owner() const { return owner_; }
    SceneObject* GetSceneObject() const;
    Transform* GetTransform() const;
    template <class T>
    T* GetComponent() const;
    // The owner's tree variables by name (nullptr when there is none of that name).
    SharedVariable* GetVariable(std::string_view name) const;

    ParentTask* Parent() const { return parent_; }
    bool IsActive() const { return active_; }
    // Registered type name ("Sequence", "IsSeeVictim") and the optional "name" from the file.
    std::string_view TypeName() const;
    const std::string& FriendlyName() const { return friendlyName_; }
    // Position in the tree, depth first from 0 at the root.
    int Index() const { return index_; }

private:
    friend class BehaviorTree;
    friend class TreeBuilder;

    BehaviorTree* owner_ = nullptr;
    ParentTask* parent_ = nullptr;
    std::string friendlyName_;
    int index_ = 0;
    int lastIndex_ = 0;  // of the last task in this subtree
    bool active_ = false;
};

class Action : public Task {};

class Conditional : public Task {};

// A task with children. The tree runs its children for it through `runChild`, which starts a
// child when it is not active, updates it, and ends it when it finishes.
class ParentTask : public Task {
public:
    using RunChild = std::function<TaskStatus(int index)>;

    const std::vector<std::unique_ptr<Task>>& Children() const { return children_; }
    virtual int MinChildren() const { return 0; }
    virtual int MaxChildren() const { return INT_MAX; }

    // One tick of this task.
    virtual TaskStatus Tick(const RunChild& runChild) = 0;
    // The child slot the flow is at (composites that run one child at a time), else -1.
    virtual int CurrentChild() const { return -1; }
    // Moves the flow to `slot` (the tree does this when an abort interrupts a branch); with a
    // result, that child counts as having just finished with it.
    virtual void ResumeAt(int /*slot*/, std::optional<TaskStatus> /*childResult*/) {}
    // Decorators whose status is a pure function of their child's (Inverter) give it here, so
    // that a conditional under them can be re-evaluated for an abort.
    virtual std::optional<TaskStatus> MapChildStatus(TaskStatus /*child*/) const {
        return std::nullopt;
    }

private:
    friend class TreeBuilder;
    std::vector<std::unique_ptr<Task>> children_;
};

// A parent that runs its children in order, with an optional conditional abort:
//   Self           while a later child of this composite runs, the conditionals among its
//                  children are re-evaluated every tick; a changed result interrupts the
//                  running child and the flow goes on from that conditional;
//   LowerPriority  while a branch to the right of this composite runs (a lower priority one),
//                  its conditionals are re-evaluated every tick; a changed result interrupts
//                  that branch and the flow comes back into this composite at the conditional;
//   Both           both.
// The conditionals watched are the composite's direct children, also when wrapped in
// Inverter, ReturnSuccess or ReturnFailure.
class Composite : public ParentTask {
public:
    enum class AbortType { None, Self, LowerPriority, Both };
    AbortType abortType = AbortType::None;

    void Reflect(FieldVisitor& visitor) override;
};

// A parent with exactly one child.
class Decorator : public ParentTask {
public:
    int MinChildren() const override { return 1; }
    int MaxChildren() const override { return 1; }
};

// --- Registry of task types by name --------------------------------------------------------

struct TaskType {
    std::string name;
    std::type_index type;
    std::function<std::unique_ptr<Task>()> create;
};

class TaskRegistry {
public:
    static void Add(TaskType t);
    static const TaskType* Find(std::string_view name);
    static std::string_view NameOf(const std::type_index& type);
};

template <class T>
struct TaskRegistrar {
    explicit TaskRegistrar(const char* name) {
        TaskRegistry::Add({name, typeid(T), [] { return std::make_unique<T>(); }});
    }
};

#define TIPTOE_TASK(Type)                                                                  \
    [[maybe_unused]] static const ::engine::TaskRegistrar<Type> TIPTOE_CONCAT(tiptoeTask_, \
                                                                              __COUNTER__)(#Type)

}  // namespace engine

TIPTOE_ENUM(engine::Composite::AbortType, {"None", 0}, {"Self", 1}, {"LowerPriority", 2},
            {"Both", 3})

#include "engine/bt/BehaviorTree.h"

namespace engine {

template <class T>
T* Task::GetComponent() const {
    SceneObject* o = GetSceneObject();
    return o ? o->GetComponent<T>() : nullptr;
}

}  // namespace engine
