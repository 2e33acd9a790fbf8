#pragma once

// A recorded or written run of input, by frame, for replays (--input SCRIPT.json) and tests.
// The file format is described in docs/input.md:
//   {"events": [ {"frame": 10, "key": "W", "down": true},
//                {"frame": 12, "axis": "Horizontal", "value": 1.0},
//                {"frame": 20, "tap": [270, 480]},
//                {"frame": 30, "pointer": "down", "pos": [100, 200]},
//                {"frame": 70, "click": "Canvas/ShopButton"} ]}
// Frames are the runtime's Time::FrameCount() (the first frame is 1); positions are window
// pixels with the origin at the bottom left.

#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Math.h"
#include "engine/input/KeyCode.h"

namespace engine {

enum class PointerAction { Down, Move, Up };

class InputTimeline {
public:
    struct Event {
        enum class Kind { Key, Axis, Tap, Pointer, Click };
        int frame = 0;
        Kind kind = Kind::Key;
        KeyCode key = KeyCode::None;
        bool down = false;
        std::string axis;  // "Horizontal" or "Vertical"
        float value = 0;
        PointerAction pointer = PointerAction::Down;
        Vector2 position{0};
        std::string path;  // of the UI object a click names
    };

    // Throws AssetError with one line naming the file and the field path
    // (e.g. "run.json: events[3].key: unknown key 'Q1'").
    // Only a regular file of at most kMaxFileBytes is read (never a FIFO or a device).
    static InputTimeline Load(const std::string& file);
    static constexpr std::size_t kMaxFileBytes = 16u << 20;
    // A frame holds at most this many events: more is no one's input, and would stall it.
    static constexpr std::size_t kMaxEventsPerFrame = 1000;
    static InputTimeline FromJson(const nlohmann::json& json, const std::string& file);

    // In frame order; events of one frame keep the file's order.
    const std::vector<Event>& Events() const { return events_; }
    const std::string& File() const { return file_; }

private:
    std::vector<Event> events_;
    std::string file_;
};

}  // namespace engine
