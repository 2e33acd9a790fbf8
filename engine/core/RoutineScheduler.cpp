/*
 * Keeps the started routines as tasks and resumes them at two points of a frame. A task runs at
 * once up to its first wait, which records the innermost coroutine and its wake condition; a later
 * phase checks that condition and resumes it. Ended or stopped tasks lose their frames first and
 * are marked dead. They leave the list only when no phase is walking it.
 */
#include "engine/core/RoutineScheduler.h"

#include <algorithm>
#include <exception>

#include "engine/core/Component.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
// Float frame times summed in double land a hair short of round numbers; a wait of 2 s must
// not slip a frame because of it.
constexpr double kTimeSlack = 1e-6;
}  // namespace

RoutineScheduler::~RoutineScheduler() { Clear(); }

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
    if (!routine.Valid()) return {};
    auto task = std::make_unique<RoutineTask>();
    task->id = nextId_++;
    task->scheduler = this;
    task->owner = owner;
    task->root = std::move(routine);
    // The root's promise needs the task before the first resume, since waits and nested children
    // take it from there.
    task->root.handle_.promise().task = task.get();
    task->leaf = task->root.handle_;
    RoutineTask* raw = task.get();
    tasks_.push_back(std::move(task));
    // Runs the routine up to its first wait, so a routine that never waits has finished when Start
    // returns.
    Resume(*raw);
    return {raw->id};
}

void RoutineScheduler::Resume(RoutineTask& task) {
    task.kind = WaitKind::None;
    // While this count is above zero, Stop and StopAll only set the stopped flag, because a
    // running frame must not be destroyed.
    task.running++;
    task.leaf.resume();
    task.running--;
    if (task.running > 0) return;
    if (task.done) Finish(task);
    // Carries out a stop requested during the resume, now that the coroutine is suspended.
    if (task.stopped && !task.dead) {
        task.root = Routine();
        task.dead = true;
    }
}

void RoutineScheduler::Finish(RoutineTask& task) {
    // Take the error before the root is reset, which destroys the promise holding it.
    std::exception_ptr error = task.root.handle_ ? task.root.handle_.promise().error : nullptr;
    task.root = Routine();
    task.dead = true;
    if (!error) return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        Log::Error(std::string("Routine of '") + (task.owner ? task.owner->GetName() : "") +
                   "' failed: " + e.what());
    } catch (...) {
        Log::Error("Routine failed with an unknown error");
    }
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    for (auto& t : tasks_) {
        if (t->id != handle.id || t->dead) continue;
        t->stopped = true;
        if (t->running == 0) {
            t->root = Routine();
            t->dead = true;
        }
    }
    Compact();
}

void RoutineScheduler::StopAll(const Component* owner) {
    // Walk by index: destroying a frame can add tasks and move the vector's storage, while the
    // tasks themselves stay put on the heap.
    for (size_t i = 0; i < tasks_.size(); ++i) {
        RoutineTask& t = *tasks_[i];
        if (t.owner != owner || t.dead) continue;
        t.stopped = true;
        if (t.running == 0) {
            t.root = Routine();  // may run destructors that start or stop routines
            t.dead = true;
        }
    }
    Compact();
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    return std::any_of(tasks_.begin(), tasks_.end(), [&](const auto& t) {
        return t->id == handle.id && !t->dead && !t->stopped;
    });
}

size_t RoutineScheduler::Count() const {
    return std::count_if(tasks_.begin(), tasks_.end(),
                         [](const auto& t) { return !t->dead && !t->stopped; });
}

void RoutineScheduler::ResumeFrameWaits(int frame, double time, double unscaledTime) {
    frame_ = frame;
    time_ = time;
    unscaledTime_ = unscaledTime;
    ++stamp_;
    ++iterating_;
    // Tasks started during this pass lie beyond n and wait for a later one.
    const size_t n = tasks_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineTask& t = *tasks_[i];
        // A wait begun in frame 5 is skipped for the rest of frame 5 and can first wake in frame
        // 6, even for zero seconds.
        if (t.dead || t.stopped || t.running || t.suspendedFrame >= frame) continue;
        bool wake = false;
        switch (t.kind) {
            case WaitKind::NextFrame: wake = true; break;
            case WaitKind::Seconds: wake = time + kTimeSlack >= t.wakeTime; break;
            case WaitKind::SecondsRealtime: wake = unscaledTime + kTimeSlack >= t.wakeTime; break;
            case WaitKind::While: wake = !t.keepWaiting || !t.keepWaiting(); break;
            default: break;
        }
        // Check again, as the predicate may have stopped its own task.
        if (wake && !t.dead && !t.stopped) Resume(t);
    }
    --iterating_;
    Compact();
}

void RoutineScheduler::ResumeEndOfFrame() {
    const std::uint64_t stamp = ++stamp_;
    ++iterating_;
    const size_t n = tasks_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineTask& t = *tasks_[i];
        if (t.dead || t.stopped || t.running || t.kind != WaitKind::EndOfFrame) continue;
        // If the stamp rises from 7 to 8, a wait made earlier holds at most 7 and wakes. One made
        // during this pass holds 8 and stays until the next, so a loop on EndOfFrame runs once a
        // frame.
        if (t.suspendedStamp >= stamp) continue;
        Resume(t);
    }
    --iterating_;
    Compact();
}

void RoutineScheduler::Compact() {
    // Erasing during a pass would shift the indexes and free a task still in use.
    if (iterating_ > 0) return;
    std::erase_if(tasks_, [](const auto& t) { return t->dead && t->running == 0; });
}

void RoutineScheduler::Clear() {
    for (auto& t : tasks_) t->stopped = true;
    // Destroying frames may run destructors that touch the scheduler: take the list first.
    auto tasks = std::move(tasks_);
    tasks_.clear();
    for (auto& t : tasks) t->root = Routine();
}

}  // namespace engine
