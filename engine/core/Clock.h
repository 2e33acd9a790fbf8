#pragma once

#include <cstdint>

namespace engine {

// A monotonic clock for frame timing and pacing, the same on every platform.
class Clock {
public:
    static std::uint64_t Ticks();
    static std::uint64_t TicksPerSecond();
    static double SecondsBetween(std::uint64_t from, std::uint64_t to);
    // Gives the processor away for about that long (never called where the platform paces
    // the frames itself).
    static void Sleep(int milliseconds);
};

}  // namespace engine
