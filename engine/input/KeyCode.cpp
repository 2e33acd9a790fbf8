/*
 * Keeps one table pairing key names with codes and answers lookups in both directions from it. The
 * table is built on first use and shared by both lookups afterwards. A key added to the enum needs
 * an entry here too, or its name will not be found.
 */
#include "engine/input/KeyCode.h"

#include <string>

namespace engine {

namespace {
EnumInfo MakeKeyNames() {
    EnumInfo info;
    info.members.emplace_back("None", 0);
    // Counts on A to Z being consecutive in the enum: i = 22 pairs "W" with KeyCode::A + 22, which
    // is KeyCode::W.
    for (int i = 0; i < 26; ++i)
        info.members.emplace_back(std::string(1, char('A' + i)), static_cast<int>(KeyCode::A) + i);
    for (int i = 0; i < 10; ++i)
        info.members.emplace_back("Alpha" + std::to_string(i),
                                  static_cast<int>(KeyCode::Alpha0) + i);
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

bool KeyCodeFromName(std::string_view name, KeyCode& out) {
    int value = 0;
    // "None" is in the table but refused here, so it never passes as a key. On failure `out` keeps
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
    static const EnumInfo info = MakeKeyNames();
    return info;
}
