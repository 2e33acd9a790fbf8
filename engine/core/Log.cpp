/*
 * Sends each line to standard output, if that is switched on, and then to the attached sinks in
 * the order they were added. The sinks, the token counter and the console switch sit in one
 * process-wide state, built on first use. A LogCapture attaches itself as a sink while it lives
 * and answers queries from the lines it gathered.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <map>

namespace engine {

namespace {
struct LogState {
    std::map<int, Log::Sink> sinks;
    int nextToken = 1;
    bool console = true;
};
LogState& State() {
    static LogState state;
    return state;
}
}  // namespace

// The cut moves back while the first dropped byte is inside a character: if a two-byte one fills
// bytes 119 and 120, only 119 bytes are kept.
std::string LogValue(std::string_view value) {
    if (value.size() <= kMaxLoggedValue) return std::string(value);
    // Cut on a character boundary, so the line stays valid UTF-8.
    size_t cut = kMaxLoggedValue;
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
    return std::string(value.substr(0, cut)) + "... (" + std::to_string(value.size()) + " bytes)";
}

void Log::Info(std::string_view line) {
    Write(Level::Info, line);
}
void Log::Error(std::string_view line) {
    Write(Level::Error, line);
}

void Log::Write(Level level, std::string_view line) {
    LogState& s = State();
    if (s.console) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        if (level == Level::Error) std::fflush(stdout);
    }
    // Copy: a sink may detach itself while we write.
    auto sinks = s.sinks;
    for (auto& [token, sink] : sinks) sink(level, line);
}

int Log::AddSink(Sink sink) {
    LogState& s = State();
    s.sinks[s.nextToken] = std::move(sink);
    // Tokens only count up, so a late RemoveSink cannot hit a newer sink.
    return s.nextToken++;
}

void Log::RemoveSink(int token) {
    State().sinks.erase(token);
}
void Log::SetConsole(bool on) {
    State().console = on;
}

LogCapture::LogCapture() {
    // The sink holds `this`, so it must be detached before the object goes.
    token_ = Log::AddSink([this](Log::Level level, std::string_view line) {
        lines_.emplace_back(line);
        levels_.push_back(level);
    });
}

LogCapture::~LogCapture() {
    Log::RemoveSink(token_);
}

std::vector<std::string> LogCapture::Errors() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < lines_.size(); ++i)
        if (levels_[i] == Log::Level::Error) out.push_back(lines_[i]);
    return out;
}

bool LogCapture::Contains(std::string_view text) const {
    return Count(text) > 0;
}

int LogCapture::Count(std::string_view text) const {
    int n = 0;
    for (const auto& l : lines_)
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

}  // namespace engine
