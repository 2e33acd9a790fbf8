#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The engine log: plain lines at two levels, written word for word (no prefix or timestamp of
// ours) to standard output and to every sink that is attached, e.g. a test's LogCapture.
class Log {
public:
    enum class Level { Info, Error };
    using Sink = std::function<void(Level, std::string_view)>;

    static void Info(std::string_view line);
    static void Error(std::string_view line);
    static void Write(Level level, std::string_view line);

    // Returns a token for RemoveSink.
    static int AddSink(Sink sink);
    static void RemoveSink(int token);
    // Standard output is on by default; tests and tools may silence it.
    static void SetConsole(bool on);
};

// A value from outside (a stored setting, a file's field) as it goes into a log line: at most
// kMaxLoggedValue bytes of it, then how long it really is, so a huge value cannot flood the log.
constexpr size_t kMaxLoggedValue = 120;
std::string LogValue(std::string_view value);

// Collects the log lines written while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& Lines() const { return lines_; }
    std::vector<std::string> Errors() const;
    bool Contains(std::string_view text) const;
    int Count(std::string_view text) const;
    void Clear() { lines_.clear(), levels_.clear(); }

private:
    int token_;
    std::vector<std::string> lines_;
    std::vector<Log::Level> levels_;
};

}  // namespace engine
