#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// Composite formatting: "{0}" .. "{n}" replaced by values, "{{" and "}}" for braces. None when
// the format is malformed or names a value that is not there.
std::optional<std::string> FormatComposite(std::string_view format,
                                           const std::vector<std::string>& values);

}  // namespace game
