#pragma once

// The time step most tests run the game by: one frame at 60 frames a second. One definition for
// all of them, since a test program's files compile together in batches (unity builds) where a
// constant of the same name in each would clash.
inline constexpr float kDt = 1.f / 60;
