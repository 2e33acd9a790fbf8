#pragma once

// What --stats prints: frames per second and the frame time split into simulation and
// rendering, with the last frame's draws (the scene's and the interface's) and triangles,
// once a second of real time and once more at exit.

#include <cstdint>
#include <string>

namespace engine {
class Renderer;
}

namespace tiptoe {

class FrameStatsReport {
public:
    explicit FrameStatsReport(const engine::Renderer& renderer) : renderer_(renderer) {}
    // After each Runtime::Step, with the seconds it took. Once a second the figures so far
    // make a new LastLine (printed too when `print`).
    void Frame(double stepSeconds, bool print);
    // The figures since the last line, now (at exit).
    void Print();
    const std::string& LastLine() const { return lastLine_; }

private:
    const engine::Renderer& renderer_;
    int frames_ = 0;
    double stepSeconds_ = 0, renderSeconds_ = 0;
    std::uint64_t since_ = 0;
    std::string lastLine_;

    double Elapsed() const;
    void Close(bool print);
};

}  // namespace tiptoe
