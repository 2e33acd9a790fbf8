/*
 * Expands numbered placeholders in a text and gives no result at all once one is malformed.
 * FormatComposite copies plain characters and doubled braces itself and hands the inside of each
 * item to FormatItem. That one reads strictly left to right: ReadNumber and SkipSpaces move the
 * shared `pos` along, so the order of the calls is the grammar.
 */
#include "game/core/CompositeFormat.h"

#include <cctype>
#include <cstdlib>

#include "game/core/NumberFormat.h"

namespace game {

namespace {
// The widest alignment accepted: more is no label's, and would only make a huge text.
constexpr long kMaxAlignment = 1000;

// Counts UTF-8 characters by leaving out continuation bytes (binary 10xxxxxx), so a two-byte
// letter is padded as one.
size_t Characters(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

bool ReadNumber(std::string_view text, size_t& pos, long& out) {
    const size_t start = pos;
    out = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        out = out * 10 + (text[pos] - '0');
        // Stopping here keeps a long run of digits from overflowing `out`.
        if (out > 1000000) return false;
        ++pos;
    }
    return pos > start;
}

void SkipSpaces(std::string_view text, size_t& pos) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
}

// One format item between its braces: index, optional alignment, optional format string.
std::optional<std::string> FormatItem(std::string_view item,
                                      const std::vector<std::string>& values) {
    size_t pos = 0;
    long index = 0;
    // No spaces are skipped before the index, so "{ 0}" is refused while "{0 }" is accepted.
    if (!ReadNumber(item, pos, index) || static_cast<size_t>(index) >= values.size())
        return std::nullopt;
    SkipSpaces(item, pos);
    long alignment = 0;
    if (pos < item.size() && item[pos] == ',') {
        SkipSpaces(item, ++pos);
        const bool left = pos < item.size() && item[pos] == '-';
        if (left) ++pos;
        if (!ReadNumber(item, pos, alignment) || alignment > kMaxAlignment) return std::nullopt;
        if (left) alignment = -alignment;
        SkipSpaces(item, pos);
    }
    std::optional<std::string> text = values[static_cast<size_t>(index)];
    if (pos < item.size()) {
        // After the index and alignment only a format string may follow.
        if (item[pos] != ':') return std::nullopt;
        const std::string_view spec = item.substr(pos + 1);
        if (spec.find('{') != std::string_view::npos) return std::nullopt;
        text = FormatValue(*text, spec);
        if (!text) return std::nullopt;
    }
    // For "{0,-5}" and the value "abc", the width is 5 and the length 3, so two spaces go on the
    // right. A longer value is kept whole, not cut.
    const size_t width = static_cast<size_t>(std::labs(alignment));
    const size_t length = Characters(*text);
    if (length < width) {
        const std::string pad(width - length, ' ');
        text = alignment > 0 ? pad + *text : *text + pad;
    }
    return text;
}
}  // namespace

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
        // The first closing brace ends the item, so a format string cannot contain one, even
        // doubled.
        size_t close = format.find('}', i);
        if (close == std::string_view::npos) return std::nullopt;
        const std::optional<std::string> item =
            FormatItem(format.substr(i + 1, close - i - 1), values);
        if (!item) return std::nullopt;
        out += *item;
        i = close;
    }
    return out;
}

}  // namespace game
