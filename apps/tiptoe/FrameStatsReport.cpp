/*
 * Sums the step and rendering times of successive frames and turns them into one line of averages.
 * Frame adds to the sums and calls Close once a second has passed on the clock; Print calls it
 * early for what is left over. Close also starts the next interval.
 */
#include "apps/tiptoe/FrameStatsReport.h"

#include <cstdio>

#include "engine/core/Clock.h"
#include "engine/render/Renderer.h"

namespace tiptoe {

// A since_ of 0 means that no frame has been counted yet.
double FrameStatsReport::Elapsed() const {
    if (since_ == 0) return 0;
    return static_cast<double>(engine::Clock::Ticks() - since_) /
           static_cast<double>(engine::Clock::TicksPerSecond());
}

void FrameStatsReport::Frame(double stepSeconds, bool print) {
    if (since_ == 0) since_ = engine::Clock::Ticks();
    ++frames_;
    stepSeconds_ += stepSeconds;
    renderSeconds_ += renderer_.LastFrame().renderSeconds;
    if (Elapsed() >= 1.0) Close(print);
}

void FrameStatsReport::Print() {
    Close(true);
}

void FrameStatsReport::Close(bool print) {
    // Without frames there is nothing to divide by, and the last line stays.
    if (frames_ == 0) return;
    // Sixty frames with 0.3 s of steps give 5.00 ms each.
    const double frame = stepSeconds_ / frames_ * 1000, render = renderSeconds_ / frames_ * 1000;
    const double elapsed = Elapsed();
    const engine::FrameStats& last = renderer_.LastFrame();
    char line[256];
    std::snprintf(line, sizeof line,
                  "stats: %.1f fps, frame %.2f ms (simulation %.2f ms, rendering %.2f ms), "
                  "%d draws, %d interface draws, %d triangles, render scale %.2f",
                  elapsed > 0 ? frames_ / elapsed : 0.0, frame, frame - render, render,
                  last.drawCalls, last.overlayDraws, last.triangles,
                  static_cast<double>(last.renderScale));
    lastLine_ = line;
    if (print) {
        std::printf("%s\n", line);
        std::fflush(stdout);
    }
    frames_ = 0;
    stepSeconds_ = renderSeconds_ = 0;
    since_ = engine::Clock::Ticks();
}

}  // namespace tiptoe
