#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Routine.h"

namespace engine {

class Component;

class RoutineScheduler;

struct RoutineTask {
    std::uint64_t id = 0;
    RoutineScheduler* scheduler = nullptr;
    Component* owner = nullptr;
    Routine root;
    std::coroutine_handle<> leaf;  // the innermost suspended coroutine
    WaitKind kind = WaitKind::None;
    double wakeTime = 0;
    std::function<bool()> keepWaiting;
    int suspendedFrame = 0;
    std::uint64_t suspendedStamp = 0;
    int running = 0;
    bool stopped = false;
    bool done = false;
    bool dead = false;  // frames destroyed; removed at the next compaction
};

// Runs the routines of one runtime at their places in the frame.
class RoutineScheduler {
public:
    RoutineScheduler() = default;
    ~RoutineScheduler();

    RoutineHandle Start(Component* owner, Routine routine);
    void Stop(RoutineHandle handle);
    void StopAll(const Component* owner);
    bool IsRunning(RoutineHandle handle) const;
    size_t Count() const;

    // Routine phase of the frame: wakes routines waiting for a frame, seconds or a condition.
    void ResumeFrameWaits(int frame, double time, double unscaledTime);
    // End of the frame: wakes routines waiting for it.
    void ResumeEndOfFrame();
    void Clear();

    // The clock the awaiters read when a routine suspends; the runtime sets it every frame.
    int frame_ = 0;
    double time_ = 0, unscaledTime_ = 0;
    std::uint64_t stamp_ = 1;

private:
    void Resume(RoutineTask& task);
    void Finish(RoutineTask& task);
    void Compact();

    std::vector<std::unique_ptr<RoutineTask>> tasks_;
    std::uint64_t nextId_ = 1;
    int iterating_ = 0;
};

}  // namespace engine
