#pragma once

// Reading authored files safely. Every loader goes through these, so that a file which is not a
// regular file (a FIFO, /dev/zero), is too large, is nested absurdly deep or holds a number
// out of range ends in one AssetError line naming the file, never in a crash or a hang.

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace engine {

// Deeper nesting than this is refused before anything recurses over the tree.
constexpr int kMaxJsonDepth = 512;
constexpr std::size_t kMaxJsonFileBytes = 64u << 20;

// The whole content of a regular file of at most maxBytes bytes; throws AssetError otherwise.
std::string ReadFileCapped(const std::string& file, std::size_t maxBytes);
// Parses JSON text; any fault (syntax, a number such as 1e400, nesting) throws AssetError.
nlohmann::json ParseJsonText(std::string_view text, const std::string& file);
// ReadFileCapped and ParseJsonText in one.
nlohmann::json ReadJsonFile(const std::string& file, std::size_t maxBytes = kMaxJsonFileBytes);
// The one-line message for an exception met while reading `file`.
std::string DescribeReadFailure(const std::string& file, const std::exception& e);

}  // namespace engine
