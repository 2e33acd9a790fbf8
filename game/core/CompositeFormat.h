#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// Composite formatting: "{index[,alignment][:format]}" replaced by value `index`, "{{" and "}}"
// for braces. The alignment pads the value with spaces to that many characters, on the left
// when positive (right-aligned), on the right when negative; the format applies to values that
// are numbers (see NumberFormat.h). None when the format is malformed, names a value that is
// not there, or asks for a format this game does not know.
std::optional<std::string> FormatComposite(std::string_view format,
                                           const std::vector<std::string>& values);

}  // namespace game
