// libFuzzer target: feeds every input through the game's real loader (see FuzzSupport.h).
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::StartRuntime();
    fuzz::FeedInputTimeline(data, size);
    return 0;
}
