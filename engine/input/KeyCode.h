#pragma once

#ifndef __EMSCRIPTEN__
#include <SDL_keycode.h>
#endif

#include <string_view>

#include "engine/core/Reflection.h"

namespace engine {

// The keys game code can ask about. Named as in input timelines ("W", "Space", "UpArrow").
enum class KeyCode {
    None,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    Space,
    Return,
    Escape,
    Tab,
    Backspace,
    UpArrow,
    DownArrow,
    LeftArrow,
    RightArrow,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    F3,    // the frame statistics overlay
    Count  // not a key: the number of key codes
};

constexpr int kKeyCodeCount = static_cast<int>(KeyCode::Count);

// KeyCode::None for keys the game has no code for: from SDL's key codes on the desktop
// (KeyCodeSdl.cpp), from the DOM's KeyboardEvent.code ("KeyW", "ArrowUp") in a browser
// (KeyCodeWeb.cpp).
#ifdef __EMSCRIPTEN__
KeyCode KeyCodeFromDomCode(std::string_view code);
#else
KeyCode KeyCodeFromSdl(SDL_Keycode key);
#endif
// The code of a name as written in timelines; false when no key has that name.
bool KeyCodeFromName(std::string_view name, KeyCode& out);
const char* KeyCodeName(KeyCode key);

}  // namespace engine

template <>
const engine::EnumInfo& engine::EnumNames<engine::KeyCode>();
