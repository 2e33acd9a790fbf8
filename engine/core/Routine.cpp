/*
 * Passes control between nested routines and records what a suspended one waits for. A child runs
 * inside its parent's task, and a wait stores its handle and clock readings there for the
 * scheduler. Finishing resumes the parent or, at the root, marks the task done.
 */
#include "engine/core/Routine.h"

#include "engine/core/Assert.h"
#include "engine/core/RoutineScheduler.h"

namespace engine {

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    // Returning the handle transfers control straight to the parent, so long chains of nested
    // routines do not deepen the stack.
    if (p.continuation) return p.continuation;
    if (p.task) p.task->done = true;
    return std::noop_coroutine();
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
    promise_type& child = handle_.promise();
    child.task = parent.promise().task;
    child.continuation = parent;
    return handle_;
}

void Routine::await_resume() {
    if (handle_ && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
}

bool WaitAwaiter::await_suspend(Routine::Handle h) {
    RoutineTask* task = h.promise().task;
    if (!TIPTOE_ASSERT(task, "a routine waits only when it runs under Component::StartRoutine"))
        return false;
    RoutineScheduler& s = *task->scheduler;
    // The waiting coroutine may be a nested child, so the task notes it apart from its root.
    task->leaf = h;
    task->kind = kind;
    task->keepWaiting = std::move(keepWaiting);
    task->suspendedFrame = s.frame_;
    task->suspendedStamp = s.stamp_;
    if (kind == WaitKind::Seconds) task->wakeTime = s.time_ + seconds;
    if (kind == WaitKind::SecondsRealtime) task->wakeTime = s.unscaledTime_ + seconds;
    return true;
}

}  // namespace engine
