#pragma once

#include <memory>
#include <optional>

#include "engine/audio/Haptics.h"
#include "engine/core/Subsystem.h"

namespace engine {

// The devices that vibrate, opened on first use and closed with the runtime; what the game
// asked for is remembered here (Haptics.cpp). The devices are the platform's: HapticsSdl.cpp
// on the desktop, HapticsWeb.cpp (the Vibration API) in a browser.
class HapticDevices : public Subsystem {
public:
    explicit HapticDevices(Runtime& rt);
    ~HapticDevices() override;

    // Plays the pattern on every device that can; gives how many did.
    int Play(const Haptics::Pattern& pattern);

    std::optional<HapticType> last;
    float lastStrength = 1;
    int count = 0;
    int lastDevices = 0;

private:
    struct Platform;
    std::unique_ptr<Platform> platform_;
};

}  // namespace engine
