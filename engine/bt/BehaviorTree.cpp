/*
 * Runs a tree of tasks tick by tick and moves the flow when a watched condition changes.
 * EnsureTree builds the tasks and numbers them depth first; Tick then calls Reevaluate and Run,
 * and Run goes down through each parent's own Tick, with Activate and Finish at the two ends of a
 * task's run. Finish leaves a watch behind for a conditional under an aborting composite, and
 * Reevaluate reads those watches on later ticks. A stop asked for during a tick waits in
 * deferredStop_ until the tick is over.
 */
#include "engine/bt/BehaviorTree.h"

#include <algorithm>
#include <unordered_set>

#include "engine/bt/Task.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace engine {

namespace {
// True for a conditional, or for a chain of single-child parents above one where each can map its
// child's status. Success is only a probe here: what counts is that a mapping comes back, not
// which status it holds.
bool Watchable(const Task& t) {
    if (dynamic_cast<const Conditional*>(&t)) return true;
    auto* p = dynamic_cast<const ParentTask*>(&t);
    return p && p->Children().size() == 1 && p->MapChildStatus(TaskStatus::Success) &&
           Watchable(*p->Children()[0]);
}

// A watched conditional's answer now, seen through its status-mapping decorators.
TaskStatus Reevaluated(Task& t) {
    // The mapping is dereferenced unchecked because a watch is made only for tasks that Watchable
    // accepted.
    if (auto* p = dynamic_cast<ParentTask*>(&t))
        return *p->MapChildStatus(Reevaluated(*p->Children()[0]));
    // OnUpdate is called here without OnStart or OnEnd around it, so a watched conditional has to
    // be able to answer from OnUpdate alone.
    return t.OnUpdate();
}

// The deepest parent of `b` that is also `a` or above it. The chain includes `a` itself, so when
// `b` lies below `a` the result is `a`.
ParentTask* CommonParent(const Task& a, const Task& b) {
    std::unordered_set<const Task*> chain;
    for (const Task* t = &a; t; t = t->Parent()) chain.insert(t);
    for (ParentTask* t = b.Parent(); t; t = t->Parent())
        if (chain.count(t)) return t;
    return nullptr;
}

// The child slot of `parent` whose subtree holds `t`.
int SlotOf(const ParentTask& parent, const Task& t) {
    // `t` must lie below `parent`; otherwise the climb would run past the root onto a null
    // pointer.
    const Task* child = &t;
    while (child->Parent() != &parent) child = child->Parent();
    const auto& children = parent.Children();
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i].get() == child) return static_cast<int>(i);
    return -1;
}
}  // namespace

void BehaviorTree::VariableValue::Reflect(FieldVisitor& v) {
    v("name", name);
    v("value", value);
}

BehaviorTree::~BehaviorTree() = default;

void BehaviorTree::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("externalBehavior", externalBehavior);
    v("behaviorName", behaviorName);
    v("startWhenEnabled", startWhenEnabled);
    v("restartWhenComplete", restartWhenComplete);
    v("variables", variables);
}

std::string BehaviorTree::GetBehaviorName() const {
    if (!behaviorName.empty() || !externalBehavior) return behaviorName;
    return externalBehavior->TreeName();
}

// --- Variables -----------------------------------------------------------------------------

void BehaviorTree::EnsureVariables() {
    if (varsReady_) return;
    // Set before the loop below, because GetVariable calls back into this method and would
    // otherwise recurse without end.
    varsReady_ = true;
    if (!externalBehavior) return;
    // Cloned, so trees that share an asset each hold their own values.
    for (const auto& v : externalBehavior->Variables()) vars_.push_back(v->Clone());
    for (size_t i = 0; i < variables.size(); ++i) {
        const VariableValue& given = variables[i];
        SharedVariable* var = GetVariable(given.name);
        const std::string where = "BehaviorTree on '" +
                                  (GetSceneObject() ? GetSceneObject()->GetName() : std::string()) +
                                  "': variables[" + std::to_string(i) + "]: ";
        // A bad entry is only logged, and the remaining entries are still applied.
        if (!var)
            Log::Error(where + "no variable '" + given.name + "' in " + externalBehavior->File());
        else if (!var->SetFromValue(given.value))
            Log::Error(where + "value does not fit " + std::string(var->TypeName()) + " '" +
                       given.name + "'");
    }
}

SharedVariable* BehaviorTree::GetVariable(std::string_view name) {
    EnsureVariables();
    for (const auto& v : vars_)
        if (v->Name() == name) return v.get();
    return nullptr;
}

bool BehaviorTree::SetVariable(std::string_view name, const SharedVariable& value) {
    SharedVariable* var = GetVariable(name);
    return var && var->CopyValueFrom(value);
}

const std::vector<std::unique_ptr<SharedVariable>>& BehaviorTree::GetAllVariables() {
    EnsureVariables();
    return vars_;
}

// Stop comes first because it calls OnEnd on tasks that root_ owns, and tasks_ holds plain
// pointers into the same tree. The new tree is not started here; that takes another
// EnableBehavior.
void BehaviorTree::SetExternalBehavior(std::shared_ptr<ExternalBehaviorTree> tree) {
    Stop();
    root_.reset();
    tasks_.clear();
    vars_.clear();
    varsReady_ = false;
    externalBehavior = std::move(tree);
}

// --- Life cycle ----------------------------------------------------------------------------

bool BehaviorTree::EnsureTree() {
    // The tasks are built once and reused by later starts, so OnAwake does not run again on a
    // restart.
    if (root_) return true;
    if (!externalBehavior) return false;
    // The variables must exist before Build, which looks them up by name through the callback.
    EnsureVariables();
    try {
        root_ = externalBehavior->Build([this](std::string_view n) { return GetVariable(n); });
    } catch (const AssetError& e) {
        // root_ stays null, so the next EnableBehavior tries to build again.
        Log::Error(e.what());
        return false;
    }
    tasks_.clear();
    // Numbers the tasks parent first and notes the last index in each subtree. For a root holding
    // a composite with two leaves and then one more leaf, the root spans 0 to 4, the composite 1
    // to 3, and the last leaf is 4. LowerPriorityRunning relies on these ranges.
    auto flatten = [this](Task& t, auto&& self) -> void {
        t.owner_ = this;
        t.index_ = static_cast<int>(tasks_.size());
        tasks_.push_back(&t);
        if (auto* p = dynamic_cast<ParentTask*>(&t))
            for (const auto& c : p->Children()) self(*c, self);
        t.lastIndex_ = static_cast<int>(tasks_.size()) - 1;
    };
    flatten(*root_, flatten);
    // A separate pass, so every task has its owner and index before the first OnAwake runs.
    for (Task* t : tasks_) t->OnAwake();
    return true;
}

void BehaviorTree::Start() {
    started_ = true;
    if (startWhenEnabled) EnableBehavior();
}

void BehaviorTree::OnEnable() {
    // Before the first Start, Start itself starts the tree.
    if (started_ && startWhenEnabled && !enabling_ && state_ != State::Running) EnableBehavior();
}

void BehaviorTree::OnDisable() {
    DisableBehavior(false);
}

void BehaviorTree::Update() {
    if (state_ == State::Running) Tick();
}

void BehaviorTree::EnableBehavior() {
    if (state_ == State::Running) return;
    // Paused tasks are still marked active, so changing the state is enough for the next tick to
    // carry on with them.
    if (state_ == State::Paused) {
        state_ = State::Running;
        return;
    }
    if (!EnsureTree()) return;
    watches_.clear();
    // Set before SetEnabled, so an OnEnable called from there finds the tree already running and
    // does not start it again.
    state_ = State::Running;
    if (!IsEnabled()) {
        enabling_ = true;
        SetEnabled(true);
        enabling_ = false;
    }
}

void BehaviorTree::DisableBehavior(bool pause) {
    // During a tick, Run is still working inside the tasks, so the request is only noted and Tick
    // carries it out. The latest request wins: a stop after a pause leaves 1, a pause after a stop
    // leaves 2.
    if (ticking_) {
        deferredStop_ = std::max(deferredStop_, pause ? 2 : 1);
        if (!pause) deferredStop_ = 1;
        return;
    }
    if (pause) {
        if (state_ == State::Running) state_ = State::Paused;
        return;
    }
    Stop();
}

void BehaviorTree::Stop() {
    // A paused tree also has active tasks, so stopping it gives them their OnEnd too.
    if (root_ && root_->active_) Interrupt(*root_);
    watches_.clear();
    state_ = State::Stopped;
}

std::vector<Task*> BehaviorTree::GetActiveTasks() const {
    std::vector<Task*> out;
    for (Task* t : tasks_)
        if (t->active_ && !dynamic_cast<ParentTask*>(t)) out.push_back(t);
    return out;
}

// --- Running -------------------------------------------------------------------------------

void BehaviorTree::Tick() {
    // ticking_ also turns away a task that calls Tick from within a tick.
    if (state_ != State::Running || !root_ || ticking_) return;
    ticking_ = true;
    Reevaluate();
    TaskStatus status = TaskStatus::Running;
    // A conditional may ask for a stop while it is re-evaluated; the tree is then not run at all
    // this tick.
    if (!deferredStop_) status = Run(*root_);
    ticking_ = false;
    // This comes before the completion code, so when a stop or pause was asked for in the tick
    // that finished the root, onBehaviorEnd is not called.
    if (deferredStop_) {
        const bool pause = deferredStop_ == 2;
        deferredStop_ = 0;
        DisableBehavior(pause);
        return;
    }
    if (status != TaskStatus::Running) {
        watches_.clear();
        // With restartWhenComplete the state stays Running while the root is inactive, which makes
        // the next Run activate it afresh. The callback comes last, so a listener sees the settled
        // state and may call EnableBehavior.
        if (!restartWhenComplete) state_ = State::Completed;
        onBehaviorEnd.Invoke(status);
    }
}

TaskStatus BehaviorTree::Run(Task& task) {
    if (!task.active_) Activate(task);
    TaskStatus status;
    if (auto* p = dynamic_cast<ParentTask*>(&task)) {
        // The parent picks the children, and each one runs through the callback. Returning Running
        // after a stop request keeps a Sequence from finishing early, so it is still active when
        // Stop ends it.
        status = p->Tick([this, p](int i) {
            // A task that stopped the tree from inside this tick leaves the rest unrun.
            if (deferredStop_) return TaskStatus::Running;
            return Run(*p->Children()[static_cast<size_t>(i)]);
        });
    } else {
        status = task.OnUpdate();
    }
    if (status != TaskStatus::Running) Finish(task, status);
    return status;
}

void BehaviorTree::Activate(Task& task) {
    task.active_ = true;
    // A composite that starts anew forgets the answers watched in its previous run.
    if (auto* c = dynamic_cast<Composite*>(&task))
        std::erase_if(watches_, [c](const Watch& w) { return w.composite == c; });
    task.OnStart();
}

void BehaviorTree::Finish(Task& task, TaskStatus status) {
    // A parent can finish with children still running, as a Parallel does on failure; they end
    // first, last child before first.
    if (auto* p = dynamic_cast<ParentTask*>(&task))
        for (auto it = p->Children().rbegin(); it != p->Children().rend(); ++it)
            if ((*it)->active_) Interrupt(**it);
    task.active_ = false;
    task.OnEnd();
    auto* c = dynamic_cast<Composite*>(task.parent_);
    // The status stored is the one after any decorators, the same form Reevaluated returns, so the
    // two can be compared.
    if (c && c->abortType != Composite::AbortType::None && Watchable(task))
        Upsert({&task, c, SlotOf(*c, task), status});
}

// Ends a subtree from the bottom up. Unlike Finish it leaves no watch, since an interrupted task
// has no result.
void BehaviorTree::Interrupt(Task& task) {
    if (auto* p = dynamic_cast<ParentTask*>(&task))
        for (auto it = p->Children().rbegin(); it != p->Children().rend(); ++it)
            if ((*it)->active_) Interrupt(**it);
    task.active_ = false;
    task.OnEnd();
}

void BehaviorTree::Upsert(const Watch& watch) {
    for (Watch& w : watches_)
        if (w.slotTask == watch.slotTask) {
            w = watch;
            return;
        }
    // Keeps the watches in tree order, so Reevaluate asks earlier conditionals first: with watches
    // at 2 and 7, index 4 goes between them.
    auto at = std::find_if(watches_.begin(), watches_.end(), [&](const Watch& w) {
        return w.slotTask->index_ > watch.slotTask->index_;
    });
    watches_.insert(at, watch);
}

Task* BehaviorTree::LowerPriorityRunning(const Composite& composite) const {
    // Starts just past the composite's own subtree: with lastIndex_ 3 the scan begins at 4.
    for (size_t i = static_cast<size_t>(composite.lastIndex_) + 1; i < tasks_.size(); ++i) {
        Task* t = tasks_[i];
        if (!t->active_) continue;
        ParentTask* common = CommonParent(composite, *t);
        // Branches of a parallel run side by side: neither is lower than the other.
        if (common && common->CurrentChild() >= 0) return t;
    }
    return nullptr;
}

void BehaviorTree::Reevaluate() {
    using A = Composite::AbortType;
    for (size_t k = 0; k < watches_.size(); ++k) {
        // A copy, because AbortLowerPriority removes and inserts watches while this one is still
        // in use.
        const Watch w = watches_[k];
        const A type = w.composite->abortType;
        // Self aborts need the composite running a child past the watched slot; lower-priority
        // aborts need it inactive with a later branch running.
        const bool self = (type == A::Self || type == A::Both) && w.composite->active_ &&
                          w.composite->CurrentChild() > w.slot;
        Task* lower = nullptr;
        if ((type == A::LowerPriority || type == A::Both) && !w.composite->active_)
            lower = LowerPriorityRunning(*w.composite);
        if (!self && !lower) continue;
        const TaskStatus now = Reevaluated(*w.slotTask);
        if (now == TaskStatus::Running || now == w.last) continue;
        if (self) {
            const auto& children = w.composite->Children();
            // Goes from the last child down to the one after the slot: with 4 children and slot 1
            // it visits 3, then 2.
            for (size_t i = children.size(); i-- > static_cast<size_t>(w.slot) + 1;)
                if (children[i]->active_) Interrupt(*children[i]);
            // The new answer is handed over as the child's result, so the conditional is not run a
            // second time.
            w.composite->ResumeAt(w.slot, now);
            watches_[k].last = now;
        } else {
            AbortLowerPriority(w, now, *lower);
        }
        return;  // one abort per tick; the flow has moved
    }
}

// Takes the flow from a later branch back to the watching composite. Say a Selector holds a
// Sequence, whose conditional failed, and then a wait: once the conditional succeeds, the wait is
// interrupted, the Selector is set back to the Sequence, and the Sequence goes on after its
// conditional.
void BehaviorTree::AbortLowerPriority(const Watch& watch, TaskStatus status, Task& running) {
    ParentTask* common = CommonParent(*watch.composite, running);
    const int runningSlot = SlotOf(*common, running);
    Interrupt(*common->Children()[static_cast<size_t>(runningSlot)]);
    // Walk back down from the common parent to the composite, starting each task on the way.
    std::vector<Task*> path;
    for (Task* t = watch.composite; t != common; t = t->Parent()) path.push_back(t);
    std::reverse(path.begin(), path.end());
    common->ResumeAt(SlotOf(*common, *watch.composite), std::nullopt);
    for (size_t i = 0; i < path.size(); ++i) {
        // Activate must come before ResumeAt, because OnStart puts a Sequence or Selector back at
        // its first child.
        Activate(*path[i]);
        if (i + 1 < path.size())
            static_cast<ParentTask*>(path[i])->ResumeAt(
                SlotOf(*static_cast<ParentTask*>(path[i]), *path[i + 1]), std::nullopt);
    }
    watch.composite->ResumeAt(watch.slot, status);
    // Activating the composite dropped its watches, so this one is put back with the new answer.
    Upsert({watch.slotTask, watch.composite, watch.slot, status});
}

TIPTOE_COMPONENT(BehaviorTree);

}  // namespace engine
