#pragma once

// The parameters of an analytics event: named values kept in the order they were added (the
// first one is the event's headline value for the services that take a single number).

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

using AnalyticsValue = std::variant<bool, int, double, std::string>;
using AnalyticsParameters = std::vector<std::pair<std::string, AnalyticsValue>>;

// The value as a number: integers exactly, true as 1, texts when they read as a number.
std::optional<float> ToFloat(const AnalyticsValue& value);
// The value as text: 5, 2.5, True, or the text itself.
std::string ToText(const AnalyticsValue& value);

}  // namespace engine
