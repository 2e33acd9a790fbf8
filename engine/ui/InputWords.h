#pragma once

// A reading of what some work depends on, written down as a list of words, so that two
// readings compare with one memcmp: a canvas whose reading is the one its last layout (or its
// last draw list) was made from needs that work no more. A canvas reads a few thousand words
// every frame: they go through a cursor into storage kept from the last reading, with one
// check of room per word and no other work.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// What `classify` says of the class of `c`, asked once a class and kept by its class slot
// (main thread only, like the scene). `Kind` has an `Unknown` that `classify` never gives.
template <class Kind, class C>
Kind KindBySlot(C* c, Kind (*classify)(C*)) {
    static std::vector<Kind> kinds;
    const auto slot = static_cast<size_t>(c->ClassSlot());
    if (slot >= kinds.size()) kinds.resize(slot + 1, Kind::Unknown);
    if (kinds[slot] == Kind::Unknown) kinds[slot] = classify(c);
    return kinds[slot];
}

class InputWords {
public:
    bool operator==(const InputWords& other) const {
        return size_ == other.size_ &&
               (size_ == 0 || std::memcmp(words_.data(), other.words_.data(),
                                          size_ * sizeof(std::uint32_t)) == 0);
    }

protected:
    void Restart() { size_ = 0; }
    // (Kept inline by force: the readers are large functions and the compiler gives up
    // inlining into them otherwise.)
    [[gnu::always_inline]] void Add(std::uint32_t w) {
        if (size_ == words_.size()) [[unlikely]]
            Grow();
        words_[size_++] = w;
    }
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
    // A text by its length and FNV-1a hash: a text that changed changes the words but for a
    // one-in-four-billion chance.
    void AddHash(std::string_view s);
    // A text by its length and every byte: no two texts read alike.
    void AddBytes(std::string_view s);

private:
    void Grow();

    std::vector<std::uint32_t> words_;  // the first size_ words are the reading
    std::size_t size_ = 0;
};

}  // namespace engine
