#pragma once

// What the layout of a canvas reads, written down as a list of words: the active objects in
// order, their rectangles and the Transform positions a sync reads back, and the settings of
// every layout element, group and fitter (a label's text and font, a picture's sprite). Two
// equal lists lay out alike: a canvas whose list is the one its last layout left behind, and
// whose last layout moved nothing, needs no layout.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class LayoutGroup;
class SceneObject;

class LayoutInputs {
public:
    // Reads the inputs of the active part of the subtree under `root`.
    void Read(const SceneObject* root);
    // False when the subtree holds a layout part whose settings are not read here: such a
    // canvas is laid out every time.
    bool Known() const { return known_; }
    bool operator==(const LayoutInputs& other) const {
        return known_ && other.known_ && size_ == other.size_ &&
               (size_ == 0 || std::memcmp(words_.data(), other.words_.data(),
                                          size_ * sizeof(std::uint32_t)) == 0);
    }

private:
    void ReadObject(const SceneObject* o);
    void AddGroup(const LayoutGroup& group);
    // A canvas reads a few thousand words every frame: they go through a cursor into storage
    // kept from the last read, with one check of room per word and no other work.
    // (Kept inline by force: the reader is one large function and the compiler gives up
    // inlining into it otherwise.)
    [[gnu::always_inline]] void Add(std::uint32_t w) {
        if (size_ == words_.size()) [[unlikely]]
            Grow();
        words_[size_++] = w;
    }
    void Grow();
    [[gnu::always_inline]] void Add(int i) { Add(static_cast<std::uint32_t>(i)); }
    [[gnu::always_inline]] void Add(bool b) { Add(static_cast<std::uint32_t>(b)); }
    [[gnu::always_inline]] void Add(float f) {
        // The bits of the float, by memcpy: the browser build's C++ library has no bit_cast.
        std::uint32_t w = 0;
        std::memcpy(&w, &f, sizeof w);
        Add(w);
    }
    [[gnu::always_inline]] void Add(const Vector2& v) { Add(v.x), Add(v.y); }
    [[gnu::always_inline]] void Add(const void* p) {
        const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
        Add(static_cast<std::uint32_t>(bits)), Add(static_cast<std::uint32_t>(bits >> 32));
    }
    void Add(std::string_view s);

    std::vector<std::uint32_t> words_;  // the first size_ words are the reading
    std::size_t size_ = 0;
    bool known_ = true;
};

}  // namespace engine
