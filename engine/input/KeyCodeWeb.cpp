#include "engine/input/KeyCode.h"

#include <utility>

namespace engine {

// KeyboardEvent.code names the key's place on the keyboard, whatever the layout: "KeyW" is
// the key where W is on a US keyboard, as the desktop's keys are.
KeyCode KeyCodeFromDomCode(std::string_view code) {
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (code[3] - 'A'));
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (code[5] - '0'));
    static constexpr std::pair<std::string_view, KeyCode> kNamed[] = {
        {"Space", KeyCode::Space},
        {"Enter", KeyCode::Return},
        {"NumpadEnter", KeyCode::Return},
        {"Escape", KeyCode::Escape},
        {"BrowserBack", KeyCode::Escape},  // a phone's back button
        {"Tab", KeyCode::Tab},
        {"Backspace", KeyCode::Backspace},
        {"ArrowUp", KeyCode::UpArrow},
        {"ArrowDown", KeyCode::DownArrow},
        {"ArrowLeft", KeyCode::LeftArrow},
        {"ArrowRight", KeyCode::RightArrow},
        {"ShiftLeft", KeyCode::LeftShift},
        {"ShiftRight", KeyCode::RightShift},
        {"ControlLeft", KeyCode::LeftControl},
        {"ControlRight", KeyCode::RightControl},
        {"F3", KeyCode::F3},
    };
    for (const auto& [name, key] : kNamed)
        if (name == code) return key;
    return KeyCode::None;
}

}  // namespace engine
