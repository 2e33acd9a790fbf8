#pragma once

// Finding a component by class (GetComponent<T>) without dynamic_cast on every look-up.
//
// dynamic_cast walks a class's bases comparing type names; the interface asks every object
// for its rectangle, layout elements and groups many times a frame, and those casts were most
// of a frame. The answer depends only on the component's dynamic class and the class asked
// for, so it is worked out once per pair: every dynamic class gets a small number on first
// use (its slot), and each class asked for keeps a table from slot to the offset of its base
// inside the object, or "not one". Offsets are fixed per dynamic class, virtual bases
// included, because the dynamic class fixes the whole object's layout. Main thread only, like
// the scene itself.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace engine {

namespace detail {

// The slot of a dynamic class: 0, 1, 2... in the order first seen.
int ClassSlot(const std::type_info& type);

// What a cast from the class in each slot to one class gives.
inline constexpr std::ptrdiff_t kCastUnknown = PTRDIFF_MIN;
inline constexpr std::ptrdiff_t kCastNone = PTRDIFF_MIN + 1;
template <class T>
inline std::vector<std::ptrdiff_t> castTable;

}  // namespace detail

// `c` as a T, or nullptr when its class does not derive from T (as dynamic_cast<T*>(c)).
template <class T, class C>
T* ComponentCast(C* c) {
    if constexpr (std::is_base_of_v<T, C>) {
        return c;
    } else {
        if (!c) return nullptr;
        const auto slot = static_cast<std::size_t>(c->ClassSlot());
        auto& table = detail::castTable<T>;
        if (slot >= table.size()) table.resize(slot + 1, detail::kCastUnknown);
        std::ptrdiff_t& offset = table[slot];
        if (offset == detail::kCastUnknown) {
            T* t = dynamic_cast<T*>(c);
            offset =
                t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : detail::kCastNone;
            return t;
        }
        if (offset == detail::kCastNone) return nullptr;
        return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + offset);
    }
}

}  // namespace engine
