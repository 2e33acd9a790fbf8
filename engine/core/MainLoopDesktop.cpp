/*
 * Calls `frame` back to back, with no pacing between calls.
 */
#include "engine/core/MainLoop.h"

namespace engine {

void MainLoop::Run(std::function<bool()> frame) {
    while (frame()) {
    }
}

bool MainLoop::RanToTheEnd() {
    return true;
}

}  // namespace engine
