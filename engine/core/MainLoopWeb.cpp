#include <emscripten/emscripten.h>

#include <memory>

#include "engine/core/MainLoop.h"

namespace engine {

namespace {
std::unique_ptr<std::function<bool()>> loopFrame;

void OneFrame() {
    if ((*loopFrame)()) return;
    emscripten_cancel_main_loop();
    loopFrame.reset();
}
}  // namespace

void MainLoop::Run(std::function<bool()> frame) {
    loopFrame = std::make_unique<std::function<bool()>>(std::move(frame));
    // 0 frames a second: at the browser's animation frames, the display's rate. The call
    // returns at once (no simulated endless loop), so main() ends normally and the runtime
    // stays up for the frames.
    emscripten_set_main_loop(&OneFrame, 0, 0);
}

bool MainLoop::RanToTheEnd() {
    return false;
}

}  // namespace engine
