/*
 * Draws floats and ints from one seeded generator, and falls back to a process-wide generator when
 * no runtime is current.
 */
#include "engine/core/Random.h"

#include "engine/core/Runtime.h"

namespace engine {

float Random::RangeFloat(float a, float b) {
    // Dividing by the largest draw makes both ends reachable.
    double u = static_cast<double>(engine_()) / static_cast<double>(std::mt19937::max());
    return static_cast<float>(a + (static_cast<double>(b) - a) * u);
}

int Random::RangeInt(int a, int b) {
    if (b <= a) return a;
    // The distribution includes both ends, so b - 1 excludes b: (0, 3) gives 0, 1 or 2.
    std::uniform_int_distribution<std::int64_t> dist(a, static_cast<std::int64_t>(b) - 1);
    return static_cast<int>(dist(engine_));
}

Random& Random::Current() {
    static Random fallback;
    Runtime* rt = Runtime::Current();
    return rt ? rt->GetRandom() : fallback;
}

}  // namespace engine
