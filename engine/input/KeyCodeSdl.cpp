/*
 * Maps an SDL key code to a KeyCode without keeping state: letters and digits by their offset
 * within a range, the remaining supported keys one by one.
 */
#include "engine/input/KeyCode.h"

namespace engine {

KeyCode KeyCodeFromSdl(SDL_Keycode key) {
    // SDL's letter codes are lowercase ASCII, with or without Shift. SDLK_w - SDLK_a is 22, which
    // lands on KeyCode::W as long as both runs stay consecutive.
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
    // Only the main row's digits match; keypad digits have their own SDL codes and end as None.
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (key - SDLK_0));
    switch (key) {
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return KeyCode::Return;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return KeyCode::Escape;  // a phone's back button
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_UP:
            return KeyCode::UpArrow;
        case SDLK_DOWN:
            return KeyCode::DownArrow;
        case SDLK_LEFT:
            return KeyCode::LeftArrow;
        case SDLK_RIGHT:
            return KeyCode::RightArrow;
        case SDLK_LSHIFT:
            return KeyCode::LeftShift;
        case SDLK_RSHIFT:
            return KeyCode::RightShift;
        case SDLK_LCTRL:
            return KeyCode::LeftControl;
        case SDLK_RCTRL:
            return KeyCode::RightControl;
        case SDLK_F3:
            return KeyCode::F3;
        default:
            return KeyCode::None;
    }
}

}  // namespace engine
