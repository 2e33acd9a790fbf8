/*
 * Answers static timing calls from the TimeState of the current Runtime, which is looked up anew
 * on each call.
 */
#include "engine/core/Time.h"

#include <algorithm>

#include "engine/core/Runtime.h"

namespace engine {

namespace {
TimeState& State() {
    // Without a runtime, calls share this fallback: reads give defaults, and values set here don't
    // carry over to a runtime started later.
    static TimeState none;
    Runtime* rt = Runtime::Current();
    return rt ? rt->GetTime() : none;
}
}  // namespace

float Time::DeltaTime() { return State().deltaTime; }
float Time::UnscaledDeltaTime() { return State().unscaledDeltaTime; }
float Time::TimeScale() { return State().timeScale; }
void Time::SetTimeScale(float scale) { State().timeScale = std::max(0.f, scale); }
double Time::TimeSinceStart() { return State().time; }
double Time::UnscaledTime() { return State().unscaledTime; }
int Time::FrameCount() { return State().frameCount; }
float Time::FixedDeltaTime() { return State().fixedDeltaTime; }
int Time::TargetFrameRate() { return State().targetFrameRate; }
void Time::SetTargetFrameRate(int fps) { State().targetFrameRate = fps; }
int Time::VSyncCount() { return State().vSyncCount; }
// Out-of-range counts are clamped, so 7 becomes 4.
void Time::SetVSyncCount(int count) { State().vSyncCount = std::clamp(count, 0, 4); }

}  // namespace engine
