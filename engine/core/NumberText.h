#pragma once

#include <string>
#include <string_view>

namespace engine {

// Floats to and from text the same way on every platform: std::to_chars and std::from_chars
// where the C++ library has them for floats, and an exact equivalent where it lacks them (the
// browser build's).

// True when the whole text is one number in the C locale's form ("0.5", "-2e3", "nan").
bool ParseFloat(std::string_view text, float& out);
// The shortest text that reads back as the same float.
std::string ShortestText(float value);

}  // namespace engine
