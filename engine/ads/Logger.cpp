#include "engine/ads/Logger.h"

#include "engine/core/Log.h"

namespace engine::ads {

Logger& Logger::Instance() {
    static Logger logger;
    return logger;
}

void Logger::Log(std::string_view text) {
    queued_.emplace_back(text);
}

void Logger::Flush() {
    // A line written from a log sink may queue another; that one waits for the next frame.
    std::vector<std::string> lines;
    lines.swap(queued_);
    for (const std::string& line : lines) engine::Log::Info(line);
}

}  // namespace engine::ads
