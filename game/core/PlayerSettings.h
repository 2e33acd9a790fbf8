#pragma once

// The player's accessibility settings, stored like the sound switches (integers under their
// keys, written at once) and read once per run: text size, the colour-blind palette, reduced
// motion and the strength of vibrations. The defaults are the game as it always was. A stored
// value out of its range (a tampered file) logs one line naming the key and plays with the
// default; nothing is written until the player changes the setting.
//
// Text size itself is applied by the engine's text table, which reads the same key; the other
// settings are asked by the code they change (guards' cones, camera shake, flying coins,
// panels, vibrations).

#include <array>

#include "engine/core/Subsystem.h"
#include "engine/ui/TextTable.h"

namespace engine {
class Runtime;
}

namespace game {

class PlayerSettings : public engine::Subsystem {
public:
    static constexpr const char* kTextSize = engine::TextTable::kTextSizeKey;  // 100, 125, 150 %
    static constexpr const char* kColourBlind = "ColourBlind";
    static constexpr const char* kReducedMotion = "ReducedMotion";
    static constexpr const char* kHapticsStrength = "HapticsStrength";  // percent: 50, 100, 150
    static constexpr std::array<int, 3> kTextSizes{100, 125, 150};
    static constexpr std::array<int, 3> kHapticsStrengths{50, 100, 150};

    explicit PlayerSettings(engine::Runtime& runtime);
    // The current runtime's settings, or none without a runtime.
    static PlayerSettings* Current();

    int TextSize() const { return textSize_; }
    bool IsColourBlind() const { return colourBlind_; }
    bool IsReducedMotion() const { return reducedMotion_; }
    int HapticsStrength() const { return hapticsStrength_; }
    // Each setter stores at once; a value outside its choices is refused.
    void SetTextSize(int percent);
    void SetColourBlind(bool on);
    void SetReducedMotion(bool on);
    void SetHapticsStrength(int percent);
    // The next choice, after the last the first again (for the settings panel's buttons).
    void NextTextSize();
    void NextHapticsStrength();

    // Reduced motion asked from anywhere (false without a runtime).
    static bool ReducedMotion();

private:
    int ReadChoice(const char* key, const std::array<int, 3>& choices, int fallback) const;
    bool ReadSwitch(const char* key) const;

    int textSize_ = 100;
    bool colourBlind_ = false;
    bool reducedMotion_ = false;
    int hapticsStrength_ = 100;
};

}  // namespace game
