/*
 * Moves the circumstances of a run between the options, the stored settings and a timeline's run
 * block. DescribeRun packs them for a recording, and the other two unpack them for a replay.
 * TakeRecordedRun has to come before the runtime is built from the options, PresetRecordedSettings
 * after it, once there are settings to write to.
 */
#include "apps/tiptoe/RunRecording.h"

#include <charconv>
#include <cstdlib>

#include "engine/core/NumberText.h"
#include "engine/core/Prefs.h"
#include "game/level/LevelController.h"

namespace tiptoe {

namespace {
constexpr const char* kLevelIndex = game::LevelController::kLevelIndexKey;
}  // namespace

void TakeRecordedRun(const engine::InputTimeline::Run& run, Options& o) {
    if (run.seed && !o.seedGiven) o.seed = *run.seed;
    if (run.window && !o.windowGiven) {
        o.windowWidth = (*run.window)[0];
        o.windowHeight = (*run.window)[1];
    }
    if (!run.frameTimes.empty() && !o.framesGiven)
        o.frames = static_cast<int>(run.frameTimes.size());
    // ParseCommandLine has already put the default folder here, so without this the replay would
    // be pointed at it.
    if (!o.dataDirGiven) o.dataDir.clear();
}

void PresetRecordedSettings(const engine::InputTimeline::Run& run, engine::Prefs& prefs) {
    using Kind = engine::InputTimeline::Setting::Kind;
    for (const auto& s : run.settings) {
        switch (s.kind) {
            case Kind::Int: {
                // from_chars leaves v alone when the text is no int, so 0 is stored then.
                int v = 0;
                std::from_chars(s.value.data(), s.value.data() + s.value.size(), v);
                prefs.SetInt(s.key, v);
                break;
            }
            case Kind::Float: {
                // The browser build's C++ library reads no floats with from_chars.
                float v = 0;
                engine::ParseFloat(s.value, v);
                prefs.SetFloat(s.key, v);
                break;
            }
            case Kind::Text:
                prefs.SetString(s.key, s.value);
                break;
        }
    }
    // After the loop, because the settings may hold this key too.
    if (run.level) prefs.SetInt(kLevelIndex, *run.level);
}

engine::InputTimeline::Run DescribeRun(const Options& o, const engine::Prefs& prefs) {
    using Setting = engine::InputTimeline::Setting;
    engine::InputTimeline::Run run;
    run.seed = o.seed;
    run.window = std::array<int, 2>{o.windowWidth, o.windowHeight};
    if (prefs.HasKey(kLevelIndex)) run.level = prefs.GetInt(kLevelIndex, 1);
    for (const std::string& key : prefs.Keys()) {
        const auto text = prefs.GetAsText(key);
        if (!text) continue;
        Setting s;
        s.key = key;
        s.value = *text;
        // The kind travels with the text, so that a stored text "3" does not come back as an int.
        switch (prefs.KindOf(key)) {
            case engine::Prefs::StoredKind::Int:
                s.kind = Setting::Kind::Int;
                break;
            case engine::Prefs::StoredKind::Float:
                s.kind = Setting::Kind::Float;
                break;
            default:
                s.kind = Setting::Kind::Text;
                break;
        }
        run.settings.push_back(std::move(s));
    }
    return run;
}

}  // namespace tiptoe
