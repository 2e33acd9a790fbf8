#pragma once

namespace engine {

// Frame timing of the current runtime. Scaled time drives game logic and `Seconds` waits;
// unscaled time ignores the time scale (menus, real-time countdowns).
class Time {
public:
    static float DeltaTime();
    static float UnscaledDeltaTime();
    static float TimeScale();
    static void SetTimeScale(float scale);  // clamped to >= 0
    static double TimeSinceStart();         // scaled
    static double UnscaledTime();
    static int FrameCount();
    static float FixedDeltaTime();
    // -1 means as fast as the display allows. The window loop honours it.
    static int TargetFrameRate();
    static void SetTargetFrameRate(int fps);
    // 0: no vertical sync; 1: every vertical blank.
    static int VSyncCount();
    static void SetVSyncCount(int count);
};

struct TimeState {
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    double time = 0;
    double unscaledTime = 0;
    int frameCount = 0;
    float fixedDeltaTime = 0.02f;
    int targetFrameRate = -1;
    int vSyncCount = 1;
};

}  // namespace engine
