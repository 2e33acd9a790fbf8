/*
 * Turns a requested kind of vibration into two motor strengths and a duration, and sends it to the
 * attached game controllers, or to the first haptic device when no controller took it. The static
 * calls share one subsystem object fetched from the current runtime, which keeps the opened
 * handles and the record of requests.
 */
#include "engine/audio/Haptics.h"

#include <SDL.h>

#include <algorithm>
#include <map>

#include "engine/core/Runtime.h"
#include "engine/core/Subsystem.h"

namespace engine {

namespace {

// The devices that vibrate, opened on first use and closed with the runtime.
class HapticDevices : public Subsystem {
public:
    explicit HapticDevices(Runtime& rt) : Subsystem(rt) {}
    ~HapticDevices() override {
        // The controller subsystem is opened elsewhere and may already be down; SDL has then
        // closed these handles itself, and closing them again would touch freed memory.
        if (SDL_WasInit(SDL_INIT_GAMECONTROLLER))
            for (auto& [index, c] : controllers_) SDL_GameControllerClose(c);
        if (haptic_ && SDL_WasInit(SDL_INIT_HAPTIC)) SDL_HapticClose(haptic_);
        // Balances the SDL_InitSubSystem call in Play, since SDL counts them.
        if (hapticInit_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    }

    int Play(const Haptics::Pattern& p) {
        auto motor = [](float v) {
            // Clamping first keeps the product within 16 bits: 0.5 gives 32767, and 1 or more
            // gives 65535.
            return static_cast<Uint16>(std::clamp(v, 0.0f, 1.0f) * 0xFFFF);
        };
        int played = 0;
        // Controllers are only there when the input module opened their subsystem (a window).
        if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
            for (int i = 0; i < SDL_NumJoysticks(); ++i) {
                if (!SDL_IsGameController(i)) continue;
                // Handles are kept by instance id because the index i shifts as controllers come
                // and go, while the id stays with its device.
                SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
                SDL_GameController*& c = controllers_[id];
                if (!c) c = SDL_GameControllerOpen(i);
                if (c &&
                    SDL_GameControllerRumble(c, motor(p.low), motor(p.high), p.milliseconds) == 0)
                    ++played;
            }
        }
        // A phone's vibrator is a haptic device; headless runs and tests (no video) skip it.
        if (played == 0 && SDL_WasInit(SDL_INIT_VIDEO)) {
            // Tried once only: a failed init or open leaves haptic_ null, and later calls do not
            // search again.
            if (!hapticTried_) {
                hapticTried_ = true;
                hapticInit_ = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
                if (hapticInit_ && SDL_NumHaptics() > 0) {
                    haptic_ = SDL_HapticOpen(0);
                    if (haptic_ && SDL_HapticRumbleInit(haptic_) != 0) {
                        SDL_HapticClose(haptic_);
                        haptic_ = nullptr;
                    }
                }
            }
            // This rumble takes a single strength, so the stronger motor decides: HeavyImpact with
            // 1.0 and 0.8 plays at 1.0.
            if (haptic_ &&
                SDL_HapticRumblePlay(haptic_, std::max(p.low, p.high), p.milliseconds) == 0)
                ++played;
        }
        return played;
    }

    std::optional<HapticType> last;
    int count = 0;
    int lastDevices = 0;

private:
    std::map<SDL_JoystickID, SDL_GameController*> controllers_;
    SDL_Haptic* haptic_ = nullptr;
    bool hapticTried_ = false;
    bool hapticInit_ = false;
};

HapticDevices* Devices() {
    Runtime* rt = Runtime::Current();
    return rt ? &rt->Get<HapticDevices>() : nullptr;
}

}  // namespace

Haptics::Pattern Haptics::PatternOf(HapticType type) {
    switch (type) {
        case HapticType::Selection:
            return {0.15f, 0.3f, 20};
        case HapticType::Success:
            return {0.5f, 0.7f, 150};
        case HapticType::Warning:
            return {0.6f, 0.6f, 180};
        case HapticType::Failure:
            return {0.9f, 0.7f, 280};
        case HapticType::LightImpact:
            return {0.25f, 0.4f, 40};
        case HapticType::MediumImpact:
            return {0.5f, 0.6f, 60};
        case HapticType::HeavyImpact:
            return {1.0f, 0.8f, 90};
        case HapticType::None:
            return {};
    }
    // Reached only by a value outside the enum, such as one cast from an integer.
    return {};
}

void Haptics::Play(HapticType type) {
    HapticDevices* d = Devices();
    if (!d) return;
    d->last = type;
    ++d->count;
    const Pattern p = PatternOf(type);
    // None has zero duration, so it reaches no device, yet it is counted and remembered as the
    // last kind.
    d->lastDevices = p.milliseconds > 0 ? d->Play(p) : 0;
}

std::optional<HapticType> Haptics::LastPlayed() {
    HapticDevices* d = Devices();
    return d ? d->last : std::nullopt;
}

int Haptics::PlayCount() {
    HapticDevices* d = Devices();
    return d ? d->count : 0;
}

int Haptics::LastDeviceCount() {
    HapticDevices* d = Devices();
    return d ? d->lastDevices : 0;
}

}  // namespace engine
