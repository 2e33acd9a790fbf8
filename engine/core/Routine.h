#pragma once

// Timed routines on C++20 coroutines. A routine is a function returning Routine that waits with
//   co_await Seconds(t)        t seconds of scaled game time (at least one frame)
//   co_await SecondsRealtime(t) t seconds of unscaled time
//   co_await NextFrame()       until the next frame's routine phase
//   co_await EndOfFrame()      until the end of this frame (after rendering)
//   co_await WaitWhile(pred) / WaitUntil(pred)   checked once a frame from the next frame on
//   co_await OtherRoutine()    runs it at once, nested, and goes on when it has finished
// Routines belong to a component (Component::StartRoutine) and are destroyed with their frames
// when the owner stops them, is switched off or is destroyed. Stopping a routine from inside
// itself is safe: its frame is destroyed once it has suspended.

#include <cstdint>
#include <exception>
#include <functional>
#include "engine/core/Coroutine.h"

namespace engine {

class RoutineScheduler;
struct RoutineTask;

struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

class [[nodiscard]] Routine {
public:
    struct promise_type {
        RoutineTask* task = nullptr;
        std::coroutine_handle<> continuation;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();

    bool Valid() const { return static_cast<bool>(handle_); }

    // Nested use: `co_await Child();` starts the child at once inside the same task.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume();

private:
    friend class RoutineScheduler;
    explicit Routine(Handle h) : handle_(h) {}
    Handle handle_;
};

// What a suspended task waits for.
enum class WaitKind { None, NextFrame, Seconds, SecondsRealtime, EndOfFrame, While };

struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0;
    std::function<bool()> keepWaiting;

    bool await_ready() const noexcept { return false; }
    // False (the routine goes on at once) when it is not run by a component: see StartRoutine.
    bool await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

inline WaitAwaiter Seconds(double t) {
    return {WaitKind::Seconds, t, {}};
}
inline WaitAwaiter SecondsRealtime(double t) {
    return {WaitKind::SecondsRealtime, t, {}};
}
inline WaitAwaiter NextFrame() {
    return {WaitKind::NextFrame, 0, {}};
}
inline WaitAwaiter EndOfFrame() {
    return {WaitKind::EndOfFrame, 0, {}};
}
inline WaitAwaiter WaitWhile(std::function<bool()> pred) {
    return {WaitKind::While, 0, std::move(pred)};
}
inline WaitAwaiter WaitUntil(std::function<bool()> pred) {
    return {WaitKind::While, 0, [p = std::move(pred)] { return !p(); }};
}

}  // namespace engine
