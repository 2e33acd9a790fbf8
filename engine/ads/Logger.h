#pragma once

// The ad layer's log sink. Ad networks report from their own callbacks, often several lines in
// one frame; the providers queue those lines and hand them over here, and the layer writes the
// queue to the game log once per frame, so a headless run sees them at the same frames every
// time.

#include <string>
#include <string_view>
#include <vector>

namespace engine::ads {

class Logger {
public:
    static Logger& Instance();

    // Queues one line for the next flush.
    void Log(std::string_view text);
    // Writes every queued line to the game log as an information line, in order.
    void Flush();
    size_t Pending() const { return queued_.size(); }

private:
    std::vector<std::string> queued_;
};

}  // namespace engine::ads
