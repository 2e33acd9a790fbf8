#pragma once

#include <functional>

namespace engine {

// Runs the program's frames: `frame` is called again and again until it returns false.
// On the desktop this is a plain loop and Run returns after the last frame
// (MainLoopDesktop.cpp). In a browser every frame is one of the page's animation frames, and
// the browser gets control back between them, or the page would hang (MainLoopWeb.cpp): Run
// returns at once, main() returns, and the frames go on afterwards. So `frame` must own, or
// share, everything it uses; nothing on the caller's stack outlives Run there.
class MainLoop {
public:
    static void Run(std::function<bool()> frame);
    // True where Run has returned after the last frame (the desktop).
    static bool RanToTheEnd();
};

}  // namespace engine
