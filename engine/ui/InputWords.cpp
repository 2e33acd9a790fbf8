/*
 * Enlarges the word storage behind the inline Add calls and packs texts into words, each text led
 * by its byte count.
 */
#include "engine/ui/InputWords.h"

#include <algorithm>

namespace engine {

void InputWords::Grow() {
    words_.resize(std::max<std::size_t>(256, words_.size() * 2));
}

void InputWords::AddHash(std::string_view s) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    Add(static_cast<std::uint32_t>(s.size()));
    Add(h);
}

void InputWords::AddBytes(std::string_view s) {
    Add(static_cast<std::uint32_t>(s.size()));
    for (size_t i = 0; i < s.size(); i += 4) {
        // Zeroed first, so a last piece shorter than four bytes has fixed padding and equal texts
        // give equal words.
        std::uint32_t w = 0;
        std::memcpy(&w, s.data() + i, std::min<size_t>(4, s.size() - i));
        Add(w);
    }
}

}  // namespace engine
