/*
 * Copies a message word by word, cutting the overlong words and keeping each space, tab and
 * newline.
 */
#include "tools/editor/MessageText.h"

namespace editor {

std::string ShortenLongFields(const std::string& message, size_t longest) {
    std::string out;
    size_t i = 0;
    while (i < message.size()) {
        size_t end = message.find_first_of(" \n\t", i);
        if (end == std::string::npos) end = message.size();
        const size_t length = end - i;
        if (length > longest) {
            // With `longest` at 80, a word of 200 keeps its first 40. Lengths count bytes.
            out += message.substr(i, longest / 2);
            out += "\xE2\x80\xA6 (" + std::to_string(length) + " characters)";
        } else {
            out += message.substr(i, length);
        }
        if (end < message.size()) out += message[end];
        i = end + 1;
    }
    return out;
}

}  // namespace editor
