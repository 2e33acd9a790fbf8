/*
 * Converts event values to a number or a text by trying each type in turn, with the string as the
 * last case left.
 */
#include "engine/analytics/AnalyticsParameters.h"

#include <cstdlib>
#include <sstream>

namespace engine {

std::optional<float> ToFloat(const AnalyticsValue& value) {
    if (const auto* b = std::get_if<bool>(&value)) return *b ? 1.f : 0.f;
    if (const auto* i = std::get_if<int>(&value)) return static_cast<float>(*i);
    if (const auto* d = std::get_if<double>(&value)) return static_cast<float>(*d);
    const std::string& s = std::get<std::string>(value);
    char* end = nullptr;
    const float f = std::strtof(s.c_str(), &end);
    // The whole text must be read, so "12" gives 12 while "12abc" and an empty text give no
    // number.
    if (s.empty() || end != s.c_str() + s.size()) return std::nullopt;
    return f;
}

std::string ToText(const AnalyticsValue& value) {
    if (const auto* b = std::get_if<bool>(&value)) return *b ? "True" : "False";
    if (const auto* i = std::get_if<int>(&value)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&value)) {
        // A stream drops trailing zeros, where std::to_string would turn 2.5 into 2.500000.
        std::ostringstream out;
        out << *d;
        return out.str();
    }
    return std::get<std::string>(value);
}

}  // namespace engine
