/*
 * Decides, for each kind of parent task, which child runs next and what the children's results add
 * up to. A Tick reaches its children only through the runChild callback and returns Running until
 * the outcome is settled, keeping its place in members between ticks. For Sequence and Selector,
 * OnStart resets that place and ResumeAt moves it after an abort, so ResumeAt has to follow
 * OnStart.
 */
#include "engine/bt/Composites.h"

namespace engine {

// --- Sequence / Selector -------------------------------------------------------------------

void Sequence::OnStart() {
    current_ = 0;
    injected_.reset();
}

// With a result, the child at `slot` counts as finished and is not run; without one, the next Tick
// runs it.
void Sequence::ResumeAt(int slot, std::optional<TaskStatus> childResult) {
    current_ = slot;
    injected_ = childResult;
}

TaskStatus Sequence::Tick(const RunChild& runChild) {
    const int n = static_cast<int>(Children().size());
    // The result is used once. With slot 0 and Success, current_ becomes 1 and that child runs in
    // this same tick; Failure ends the sequence at once.
    if (injected_) {
        TaskStatus s = *injected_;
        injected_.reset();
        if (s == TaskStatus::Failure) return TaskStatus::Failure;
        ++current_;
    }
    // Successes are passed in a single tick, while a running child leaves current_ in place for
    // the next one. With no children the result is Success.
    while (current_ < n) {
        TaskStatus s = runChild(current_);
        if (s != TaskStatus::Success) return s;
        ++current_;
    }
    return TaskStatus::Success;
}

void Selector::OnStart() {
    current_ = 0;
    injected_.reset();
}

void Selector::ResumeAt(int slot, std::optional<TaskStatus> childResult) {
    current_ = slot;
    injected_ = childResult;
}

TaskStatus Selector::Tick(const RunChild& runChild) {
    const int n = static_cast<int>(Children().size());
    if (injected_) {
        TaskStatus s = *injected_;
        injected_.reset();
        // The mirror of Sequence: an injected Success settles the selector, and a Failure moves on
        // to the next child.
        if (s == TaskStatus::Success) return TaskStatus::Success;
        ++current_;
    }
    // Only failures move on; a selector without children fails.
    while (current_ < n) {
        TaskStatus s = runChild(current_);
        if (s != TaskStatus::Failure) return s;
        ++current_;
    }
    return TaskStatus::Failure;
}

// --- Parallel ------------------------------------------------------------------------------

void Parallel::OnStart() {
    results_.assign(Children().size(), TaskStatus::Running);
    finished_.assign(Children().size(), false);
}

TaskStatus Parallel::Tick(const RunChild& runChild) {
    bool allDone = true;
    for (size_t i = 0; i < Children().size(); ++i) {
        // A finished child is inactive, so calling runChild again would start it over.
        if (finished_[i]) continue;
        TaskStatus s = runChild(static_cast<int>(i));
        if (s == TaskStatus::Failure) return TaskStatus::Failure;  // the tree ends the others
        if (s == TaskStatus::Running) {
            allDone = false;
        } else {
            finished_[i] = true;
            results_[i] = s;
        }
    }
    // With no children allDone stays true, so an empty parallel succeeds.
    return allDone ? TaskStatus::Success : TaskStatus::Running;
}

// --- Decorators ----------------------------------------------------------------------------

std::optional<TaskStatus> Inverter::MapChildStatus(TaskStatus child) const {
    // Running passes through unchanged. Tick and the tree's re-evaluation of watched conditionals
    // share this mapping, so both see the same answer.
    if (child == TaskStatus::Success) return TaskStatus::Failure;
    if (child == TaskStatus::Failure) return TaskStatus::Success;
    return child;
}
TaskStatus Inverter::Tick(const RunChild& runChild) {
    return *MapChildStatus(runChild(0));
}

std::optional<TaskStatus> ReturnSuccess::MapChildStatus(TaskStatus child) const {
    return child == TaskStatus::Running ? TaskStatus::Running : TaskStatus::Success;
}
TaskStatus ReturnSuccess::Tick(const RunChild& runChild) {
    return *MapChildStatus(runChild(0));
}

std::optional<TaskStatus> ReturnFailure::MapChildStatus(TaskStatus child) const {
    return child == TaskStatus::Running ? TaskStatus::Running : TaskStatus::Failure;
}
TaskStatus ReturnFailure::Tick(const RunChild& runChild) {
    return *MapChildStatus(runChild(0));
}

void Repeater::Reflect(FieldVisitor& v) {
    Decorator::Reflect(v);
    v("count", count);
    v("repeatForever", repeatForever);
    v("endOnFailure", endOnFailure);
}

TaskStatus Repeater::Tick(const RunChild& runChild) {
    // Checked before the child runs, so a count of 0 succeeds without running it.
    if (!repeatForever && done_ >= count) return TaskStatus::Success;
    TaskStatus s = runChild(0);
    if (s == TaskStatus::Running) return s;
    ++done_;
    // Tested before the count, so a failure on the last allowed run still gives Failure. With
    // count 3 and no such failure, the first two finished runs return Running and the third
    // returns Success.
    if (endOnFailure && s == TaskStatus::Failure) return TaskStatus::Failure;
    if (!repeatForever && done_ >= count) return TaskStatus::Success;
    return TaskStatus::Running;  // the next run starts on the next tick
}

TIPTOE_TASK(Sequence);
TIPTOE_TASK(Selector);
TIPTOE_TASK(Parallel);
TIPTOE_TASK(Inverter);
TIPTOE_TASK(ReturnSuccess);
TIPTOE_TASK(ReturnFailure);
TIPTOE_TASK(Repeater);

}  // namespace engine
