#pragma once

namespace engine {

class Runtime;

// An engine service that owns a world of its own (physics, navigation, rendering, sound...)
// and takes part in the frame at fixed phases. Subsystems are made on first use through
// Runtime::Get<S>() and live until the runtime ends, after the scene has been torn down.
// Within a phase they run in ascending Priority, then in creation order.
class Subsystem {
public:
    explicit Subsystem(Runtime& runtime) : runtime_(runtime) {}
    virtual ~Subsystem() = default;
    Runtime& GetRuntime() const { return runtime_; }

    virtual int Priority() const { return 0; }
    // Phase 1: input is gathered.
    virtual void BeginFrame() {}
    // Phase 3: once per fixed step of Time::FixedDeltaTime (physics; trigger callbacks here).
    virtual void FixedStep(float /*dt*/) {}
    // Phase 3, after the fixed steps of this frame (0 or more).
    virtual void AfterFixedSteps() {}
    // Phase 6: animators sample and fire their events.
    virtual void Animate(float /*dt*/) {}
    // Phase 8 (after LateUpdate and destruction): draw, when there is something to draw on.
    virtual void Render() {}
    // Just before a scene's non-persistent objects are torn down for a scene load.
    virtual void OnSceneUnloading() {}

private:
    Runtime& runtime_;
};

}  // namespace engine
