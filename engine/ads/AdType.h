#pragma once

#include <cstdint>

#include "engine/core/Reflection.h"

namespace engine::ads {

// The kinds of advert a game can ask for. The values are stored and logged; keep them.
enum class AdType : std::int32_t {
    banner = 0,
    interstitial = 1,
    skipablevideo = 2,
    unskipablevideo = 3,
};

const char* AdTypeName(AdType type);

}  // namespace engine::ads

TIPTOE_ENUM(engine::ads::AdType, {"banner", 0}, {"interstitial", 1}, {"skipablevideo", 2},
            {"unskipablevideo", 3})
