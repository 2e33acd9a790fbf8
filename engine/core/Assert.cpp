/*
 * Logs failed checks as errors and keeps a running count of them.
 */
#include "engine/core/Assert.h"

#include <atomic>
#include <string>

#include "engine/core/Log.h"

namespace engine {

namespace {
// Atomic, so simultaneous failures on different threads are all counted.
std::atomic<int> failures{0};
}

void AssertFailed(const char* condition, const char* message, const char* file, int line) {
    ++failures;
    Log::Error(std::string(file) + ":" + std::to_string(line) + ": check failed (" + condition +
               "): " + message);
}

int AssertFailureCount() {
    return failures.load();
}

}  // namespace engine
