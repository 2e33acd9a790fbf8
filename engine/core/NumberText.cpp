/*
 * Converts floats to and from text through strtof and snprintf in the browser build, and
 * from_chars and to_chars elsewhere. Parsing succeeds only if the number uses up the text to its
 * last character; otherwise `out` is left untouched. Writing looks for the fewest digits that
 * still give the same float.
 */
#include "engine/core/NumberText.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace engine {

#ifdef __EMSCRIPTEN__
bool ParseFloat(std::string_view text, float& out) {
    // strtof would skip leading blanks and take hexadecimal and "infinity" forms that
    // from_chars refuses or reads differently: only what from_chars takes is let through.
    if (text.empty() || text.size() > 64 || text[0] == ' ' || text[0] == '+') return false;
    for (char c : text)
        if (c == 'x' || c == 'X' || c == 'p' || c == 'P') return false;
    const std::string copy(text);
    char* end = nullptr;
    const float v = std::strtof(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return false;
    out = v;
    return true;
}

std::string ShortestText(float value) {
    char buf[64];
    // Nine significant digits tell any two floats apart, so a finite value ends in a text that
    // reads back; 0.1f stops at one digit. NaN equals nothing and runs through all nine.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(buf, nullptr) == value) break;
    }
    return buf;
}
#else
bool ParseFloat(std::string_view text, float& out) {
    float v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    out = v;
    return true;
}

std::string ShortestText(float value) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, ec == std::errc() ? end : buf);
}
#endif

}  // namespace engine
