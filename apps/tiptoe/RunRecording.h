#pragma once

// Replays players can send: what a recorded run (--record) writes beside its input, and how a
// replay (--input with a "run" block) takes it back, so that it plays the same frames.

#include <string>
#include <vector>

#include "apps/tiptoe/CommandLine.h"
#include "engine/input/InputTimeline.h"

namespace engine {
class Prefs;
}

namespace tiptoe {

// The seed, window size, frame count and frame times of a recorded run fill in the options the
// command line did not give. Without --data-dir a replay keeps its settings in memory: it must
// not overwrite the player's own progress with the recorded one.
void TakeRecordedRun(const engine::InputTimeline::Run& run, Options& o);

// Stores the recorded settings (the recorded level over them), before the scene loads.
void PresetRecordedSettings(const engine::InputTimeline::Run& run, engine::Prefs& prefs);

// The settings a run starts with, its seed, level and window, for a recording.
engine::InputTimeline::Run DescribeRun(const Options& o, const engine::Prefs& prefs);

}  // namespace tiptoe
