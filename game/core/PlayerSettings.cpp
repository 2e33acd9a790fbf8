/*
 * Holds the player's choices of text size, colour-blind mode, reduced motion and haptics strength,
 * and keeps them in the saved preferences. The constructor reads them through ReadChoice and
 * ReadSwitch, which replace a stored value outside the permitted ones with a default. Each setter
 * changes the field and the preference together, and the Next methods step through a list by way
 * of the setters.
 */
#include "game/core/PlayerSettings.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Runtime.h"
#include "engine/ui/TextTable.h"

namespace game {

namespace {

template <class Array>
int NextOf(const Array& choices, int value) {
    auto it = std::find(choices.begin(), choices.end(), value);
    // The last choice wraps round to the first, and a value not in the list also gives the first.
    // The list must not be empty.
    return it == choices.end() || it + 1 == choices.end() ? choices.front() : *(it + 1);
}

}  // namespace

PlayerSettings::PlayerSettings(engine::Runtime& runtime) : Subsystem(runtime) {
    // Read straight into the fields rather than through the setters, so loading writes no defaults
    // to the preferences.
    textSize_ = ReadChoice(kTextSize, kTextSizes, 100);
    colourBlind_ = ReadSwitch(kColourBlind);
    reducedMotion_ = ReadSwitch(kReducedMotion);
    hapticsStrength_ = ReadChoice(kHapticsStrength, kHapticsStrengths, 100);
}

PlayerSettings* PlayerSettings::Current() {
    engine::Runtime* rt = engine::Runtime::Current();
    // Null while no Runtime is current, so callers must check; ReducedMotion then answers false.
    return rt ? &rt->Get<PlayerSettings>() : nullptr;
}

bool PlayerSettings::ReducedMotion() {
    PlayerSettings* s = Current();
    return s && s->IsReducedMotion();
}

int PlayerSettings::ReadChoice(const char* key, const std::array<int, 3>& choices,
                               int fallback) const {
    engine::Prefs& prefs = GetRuntime().GetPrefs();
    // A choice never saved gives the fallback without an error in the log.
    if (!prefs.HasKey(key)) return fallback;
    const int value = prefs.GetInt(key, fallback);
    if (std::find(choices.begin(), choices.end(), value) != choices.end()) return value;
    // The stored value is reported but not replaced here; the setter overwrites it at the next
    // valid choice.
    engine::Log::Error(prefs.FilePath() + ": " + key + " = " + std::to_string(value) +
                       " is none of the choices; the default is used");
    return fallback;
}

bool PlayerSettings::ReadSwitch(const char* key) const {
    engine::Prefs& prefs = GetRuntime().GetPrefs();
    if (!prefs.HasKey(key)) return false;
    const int value = prefs.GetInt(key, 0);
    if (value == 0 || value == 1) return value == 1;
    engine::Log::Error(prefs.FilePath() + ": " + key + " = " + std::to_string(value) +
                       " is not 0 or 1; the default is used");
    return false;
}

void PlayerSettings::SetTextSize(int percent) {
    // Unlisted sizes are ignored, so what is saved here passes ReadChoice at the next start.
    if (std::find(kTextSizes.begin(), kTextSizes.end(), percent) == kTextSizes.end()) return;
    textSize_ = percent;
    GetRuntime().GetPrefs().SetInt(kTextSize, percent);
    // The table takes a factor, not a percentage: 100 becomes 1.0.
    GetRuntime().Get<engine::TextTable>().SetTextScale(static_cast<float>(percent) / 100.f);
}

void PlayerSettings::SetColourBlind(bool on) {
    colourBlind_ = on;
    GetRuntime().GetPrefs().SetInt(kColourBlind, on ? 1 : 0);
}

void PlayerSettings::SetReducedMotion(bool on) {
    reducedMotion_ = on;
    GetRuntime().GetPrefs().SetInt(kReducedMotion, on ? 1 : 0);
}

void PlayerSettings::SetHapticsStrength(int percent) {
    if (std::find(kHapticsStrengths.begin(), kHapticsStrengths.end(), percent) ==
        kHapticsStrengths.end())
        return;
    hapticsStrength_ = percent;
    GetRuntime().GetPrefs().SetInt(kHapticsStrength, percent);
}

void PlayerSettings::NextTextSize() {
    SetTextSize(NextOf(kTextSizes, textSize_));
}

void PlayerSettings::NextHapticsStrength() {
    SetHapticsStrength(NextOf(kHapticsStrengths, hapticsStrength_));
}

}  // namespace game
