/*
 * Reads the standard steady clock as nanosecond ticks and puts the calling thread to sleep.
 */
#include "engine/core/Clock.h"

#include <chrono>
#include <thread>

namespace engine {

std::uint64_t Clock::Ticks() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

std::uint64_t Clock::TicksPerSecond() {
    return 1'000'000'000;
}

double Clock::SecondsBetween(std::uint64_t from, std::uint64_t to) {
    // The subtraction is unsigned, so from must not be later than to; 1,500,000,000 ticks apart
    // gives 1.5 seconds.
    return static_cast<double>(to - from) / static_cast<double>(TicksPerSecond());
}

void Clock::Sleep(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace engine
