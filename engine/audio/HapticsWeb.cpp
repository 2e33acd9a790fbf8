#include <emscripten/emscripten.h>

#include <algorithm>

#include "engine/audio/HapticDevices.h"

// The browser's vibrations: the Vibration API, where the phone's browser has it (desktop
// browsers and some phones' have none, and then nothing vibrates).

namespace engine {

struct HapticDevices::Platform {};

HapticDevices::HapticDevices(Runtime& rt) : Subsystem(rt) {}

HapticDevices::~HapticDevices() = default;

int HapticDevices::Play(const Haptics::Pattern& p) {
    // One motor: the stronger of the two sets how long it runs, down to a short tick.
    const float strength = std::clamp(std::max(p.low, p.high), 0.0f, 1.0f);
    const int ms = std::max(1, static_cast<int>(static_cast<float>(p.milliseconds) * strength));
    const int vibrated = EM_ASM_INT({ return Module.tiptoeVibrate($0); }, ms);
    return vibrated;
}

}  // namespace engine
