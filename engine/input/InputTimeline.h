#pragma once

// A recorded or written run of input, by frame, for replays (--input SCRIPT.json) and tests.
// The file format is described in docs/input.md:
//   {"events": [ {"frame": 10, "key": "W", "down": true},
//                {"frame": 12, "axis": "Horizontal", "value": 1.0},
//                {"frame": 20, "tap": [270, 480]},
//                {"frame": 30, "pointer": "down", "pos": [100, 200]},
//                {"frame": 70, "click": "Canvas/ShopButton"} ]}
// Frames are the runtime's Time::FrameCount() (the first frame is 1); positions are window
// pixels with the origin at the bottom left. A recorded run (--record) also holds "mouse"
// and "focus" events and a "run" block with what the replay needs to play the same frames.

#include <array>
#include <cstddef>
#include <optional>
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
        enum class Kind { Key, Axis, Tap, Pointer, Click, Mouse, Focus };
        int frame = 0;
        Kind kind = Kind::Key;
        KeyCode key = KeyCode::None;
        bool down = false;
        std::string axis;  // "Horizontal" or "Vertical"
        float value = 0;
        PointerAction pointer = PointerAction::Down;
        Vector2 position{0};
        std::string path;  // of the UI object a click names
        bool focus = true;
    };
    // A stored setting as it was when the run was recorded.
    struct Setting {
        std::string key;
        enum class Kind { Int, Float, Text } kind = Kind::Int;
        std::string value;  // ints and floats in their shortest exact text
    };
    // What a recorded run was played with; every part is optional.
    struct Run {
        std::optional<unsigned> seed;
        std::optional<int> level;
        std::optional<std::array<int, 2>> window;      // width, height in pixels
        std::optional<std::array<float, 4>> safeArea;  // left, top, right, bottom
        std::vector<Setting> settings;                 // every stored setting
        std::vector<float> frameTimes;                 // seconds of each frame, from 1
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
    const std::optional<Run>& GetRun() const { return run_; }

    // Building a timeline (a recording) and writing it in the file format.
    void Add(const Event& e) { events_.push_back(e); }
    // The last event, when it is of this frame: a recorder folds moves of one frame into one.
    Event* LastOfFrame(int frame) {
        return !events_.empty() && events_.back().frame == frame ? &events_.back() : nullptr;
    }
    void SetRun(Run run) { run_ = std::move(run); }
    nlohmann::json ToJson() const;
    // Throws AssetError naming the file when it cannot be written.
    void Save(const std::string& file) const;

private:
    std::vector<Event> events_;
    std::string file_;
    std::optional<Run> run_;
};

}  // namespace engine
