/*
 * Builds the result in one left-to-right pass, copying plain characters and filling in
 * placeholders, and gives up with nullopt at the first malformed spot. Inserted values are not
 * scanned again, so braces inside them stay as they are.
 */
#include "game/core/CompositeFormat.h"

#include <cctype>

namespace game {

std::optional<std::string> FormatComposite(std::string_view format,
                                           const std::vector<std::string>& values) {
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c == '}') {
            if (i + 1 < format.size() && format[i + 1] == '}') {
                out += '}';
                ++i;
                continue;
            }
            return std::nullopt;
        }
        if (c != '{') {
            out += c;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        size_t close = format.find('}', i);
        // An unclosed brace and an empty "{}" both fail here.
        if (close == std::string_view::npos || close == i + 1) return std::nullopt;
        size_t index = 0;
        for (size_t k = i + 1; k < close; ++k) {
            if (!std::isdigit(static_cast<unsigned char>(format[k]))) return std::nullopt;
            index = index * 10 + static_cast<size_t>(format[k] - '0');
            // Checked after every digit, so a long run of digits cannot overflow index.
            if (index > 1000000) return std::nullopt;
        }
        if (index >= values.size()) return std::nullopt;
        out += values[index];
        // Stops on the closing brace; the loop's ++i steps past it.
        i = close;
    }
    return out;
}

}  // namespace game
