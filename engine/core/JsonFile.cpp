/*
 * Takes a file to a JSON tree in stages: check what the path is and how big, read the bytes, scan
 * the nesting, then parse. ReadJsonFile chains ReadFileCapped and ParseJsonText, which also work
 * alone, for other content or for text already in memory. Faults found at each stage are thrown as
 * AssetError with the file's name in front.
 */
#include "engine/core/JsonFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/Asset.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// The byte offset where nesting first passes the limit, or npos. Strings are skipped, so
// brackets inside them do not count.
std::size_t TooDeepAt(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // A backslash skips the next character too, so an escaped quote does not end the
            // string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 512, the 513th open bracket is the one reported.
            if (++depth > kMaxJsonDepth) return i;
        } else if (c == ']' || c == '}') {
            // Stray closers can take this below zero; the parser refuses such text afterwards.
            --depth;
        }
    }
    return std::string_view::npos;
}
}  // namespace

std::string ReadFileCapped(const std::string& file, std::size_t maxBytes) {
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (ec || !fs::exists(status)) throw AssetError(file + ": cannot be read: no such file");
    // Checked before opening, since opening a FIFO can block. The status follows symbolic links,
    // so a link to a regular file passes.
    if (!fs::is_regular_file(status))
        throw AssetError(file + ": cannot be read: not a regular file");
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec) throw AssetError(file + ": cannot be read: " + ec.message());
    if (size > maxBytes)
        throw AssetError(file + ": cannot be read: " + std::to_string(size) +
                         " bytes, more than the limit of " + std::to_string(maxBytes));
    std::ifstream in(file, std::ios::binary);
    if (!in) throw AssetError(file + ": cannot be read");
    // Read at most the cap even if the file grows meanwhile.
    std::string content(static_cast<std::size_t>(size), '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    // If the file shrank since its size was taken, only the bytes that arrived are kept. Such a
    // short read sets eof and fail but not bad, so it is no error below.
    content.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) throw AssetError(file + ": cannot be read: input error");
    return content;
}

nlohmann::json ParseJsonText(std::string_view text, const std::string& file) {
    if (const std::size_t at = TooDeepAt(text); at != std::string_view::npos)
        throw AssetError(file + ": malformed JSON: nested deeper than " +
                         std::to_string(kMaxJsonDepth) + " levels at byte " + std::to_string(at));
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // e.what() carries the byte offset; keep the message on one line.
        throw AssetError(file + ": malformed JSON: " + OneLine(e.what()));
    }
}

nlohmann::json ReadJsonFile(const std::string& file, std::size_t maxBytes) {
    return ParseJsonText(ReadFileCapped(file, maxBytes), file);
}

std::string DescribeReadFailure(const std::string& file, const std::exception& e) {
    // The AssetErrors thrown here already start with the file's name, so it is not added twice.
    if (dynamic_cast<const AssetError*>(&e)) return OneLine(e.what());
    return file + ": " + OneLine(e.what());
}

}  // namespace engine
