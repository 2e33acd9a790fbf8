#pragma once

#include <cstdint>
#include <random>

namespace engine {

// The runtime's one seedable random source. The static functions use the current runtime's.
class Random {
public:
    explicit Random(std::uint32_t seed = 1) : engine_(seed) {}
    void Seed(std::uint32_t seed) { engine_.seed(seed); }

    // Uniform in [a, b], both ends included.
    float RangeFloat(float a, float b);
    // Uniform in [a, b), b excluded; a when b <= a.
    int RangeInt(int a, int b);
    // Uniform in [0, 1].
    float Value01() { return RangeFloat(0, 1); }

    static Random& Current();
    static float Range(float a, float b) { return Current().RangeFloat(a, b); }
    static int Range(int a, int b) { return Current().RangeInt(a, b); }
    static float Value() { return Current().Value01(); }

private:
    std::mt19937 engine_;
};

}  // namespace engine
