#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Standard Base64 (RFC 4648 alphabet, '=' padding): how baked navigation travels inside a
// level's JSON text.
class Base64 {
public:
    static std::string Encode(const std::vector<std::uint8_t>& bytes);
    // None when the text is not Base64: a character outside the alphabet, a wrong length or
    // misplaced padding. ASCII whitespace is skipped, so wrapped text decodes too.
    static std::optional<std::vector<std::uint8_t>> Decode(std::string_view text);
};

}  // namespace engine
