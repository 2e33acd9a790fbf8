#pragma once

#include <string>

namespace editor {

// A message as the editor shows it: every run of more than `longest` characters without a
// space (a navmesh's base64, a long path) cut to its start, an ellipsis and its length, so
// "bytes": "VFROVgEAAAC8DwAA… (5120 characters)". Shorter words stay as they are.
std::string ShortenLongFields(const std::string& message, size_t longest = 80);

}  // namespace editor
