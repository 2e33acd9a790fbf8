#pragma once

#include <string>
#include <variant>

#include "engine/core/Ref.h"

namespace engine {

// A loosely typed value: the argument of an editor-configured call, or an untyped payload.
using Value = std::variant<std::monostate, bool, int, float, std::string, Ref<Object>>;

inline bool IsNone(const Value& v) { return std::holds_alternative<std::monostate>(v); }

}  // namespace engine
