/*
 * Translates SDL key codes and key names to KeyCode, and KeyCode back to names. Both name
 * directions share one table, built by MakeKeyNames the first time EnumNames is called, while
 * KeyCodeFromSdl has its own ranges and switch. A new key therefore needs an entry in both places.
 */
#include "engine/input/KeyCode.h"

#include <string>

namespace engine {

namespace {
EnumInfo MakeKeyNames() {
    EnumInfo info;
    info.members.emplace_back("None", 0);
    // Relies on A to Z being consecutive in the enum: i = 22 gives "W" and A + 22. The digits
    // below need the same of Alpha0 to Alpha9.
    for (int i = 0; i < 26; ++i)
        info.members.emplace_back(std::string(1, char('A' + i)), static_cast<int>(KeyCode::A) + i);
    for (int i = 0; i < 10; ++i)
        info.members.emplace_back("Alpha" + std::to_string(i),
                                  static_cast<int>(KeyCode::Alpha0) + i);
    // Count is left out, so no timeline can name it as a key.
    const std::pair<const char*, KeyCode> rest[] = {
        {"Space", KeyCode::Space},
        {"Return", KeyCode::Return},
        {"Escape", KeyCode::Escape},
        {"Tab", KeyCode::Tab},
        {"Backspace", KeyCode::Backspace},
        {"UpArrow", KeyCode::UpArrow},
        {"DownArrow", KeyCode::DownArrow},
        {"LeftArrow", KeyCode::LeftArrow},
        {"RightArrow", KeyCode::RightArrow},
        {"LeftShift", KeyCode::LeftShift},
        {"RightShift", KeyCode::RightShift},
        {"LeftControl", KeyCode::LeftControl},
        {"RightControl", KeyCode::RightControl},
        {"F3", KeyCode::F3},
    };
    for (const auto& [name, code] : rest) info.members.emplace_back(name, static_cast<int>(code));
    return info;
}
}  // namespace

KeyCode KeyCodeFromSdl(SDL_Keycode key) {
    // SDL's letter codes are consecutive as well: SDLK_d - SDLK_a is 3, and A + 3 is D.
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (key - SDLK_0));
    switch (key) {
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_RETURN:
        // Keypad Enter shares Return's code, so callers cannot tell the two apart.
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

bool KeyCodeFromName(std::string_view name, KeyCode& out) {
    int value = 0;
    // "None" is in the table and would be found, so it is excluded by hand. On failure out keeps
    // its old value.
    if (name == "None" || !EnumNames<KeyCode>().ValueOf(name, value)) return false;
    out = static_cast<KeyCode>(value);
    return true;
}

const char* KeyCodeName(KeyCode key) {
    return EnumNames<KeyCode>().NameOf(static_cast<int>(key));
}

}  // namespace engine

template <>
const engine::EnumInfo& engine::EnumNames<engine::KeyCode>() {
    // Built once, on the first call; the returned reference stays valid until the program exits.
    static const EnumInfo info = MakeKeyNames();
    return info;
}
