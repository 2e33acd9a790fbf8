/*
 * Hands out the numbers that set lambda delegates apart, and hashes delegate keys.
 */
#include "engine/core/Delegate.h"

#include <functional>

namespace engine {

std::uint64_t NextDelegateId() {
    // Starts at 1 because method keys keep 0.
    static std::uint64_t next = 1;
    return next++;
}

size_t DelegateKeyHash::operator()(const DelegateKey& k) const noexcept {
    size_t h = std::hash<const void*>()(k.object) ^ (std::hash<std::uint64_t>()(k.unique) << 1);
    for (unsigned char b : k.method) h = h * 131 + b;
    return h;
}

}  // namespace engine
