#pragma once

// What game code reads: the input of the current frame from the current runtime's
// InputSystem (made on first use). Positions are pixels with the origin at the bottom left.

#include <string_view>

#include "engine/input/InputSystem.h"

namespace engine {

class Input {
public:
    // Button 0 is the left mouse button and, on a touch screen, the first finger.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);  // pressed in this frame
    static bool GetMouseButtonUp(int button);    // released in this frame
    static Vector2 MousePosition();
    static int TouchCount();
    // Touch i of this frame (0 <= i < TouchCount()); out of range gives a canceled touch with
    // fingerId -1 and an error line.
    static Touch GetTouch(int index);
    static bool GetKey(KeyCode key);                 // held
    static bool GetKeyDown(KeyCode key);             // pressed in this frame
    static bool GetKeyUp(KeyCode key);               // released in this frame
    static bool AnyKey();                            // a key or mouse button is held
    static float GetAxis(std::string_view name);     // "Horizontal", "Vertical", smoothed
    static float GetAxisRaw(std::string_view name);  // without smoothing
    static Vector2 ScreenSize();
};

}  // namespace engine
