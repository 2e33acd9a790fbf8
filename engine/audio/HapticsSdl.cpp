#include <SDL.h>

#include <algorithm>
#include <map>

#include "engine/audio/HapticDevices.h"

// The desktop's vibrations: a game controller's rumble motors, or the haptic device SDL finds
// (a phone's vibrator).

namespace engine {

struct HapticDevices::Platform {
    std::map<SDL_JoystickID, SDL_GameController*> controllers;
    SDL_Haptic* haptic = nullptr;
    bool hapticTried = false;
    bool hapticInit = false;
};

HapticDevices::HapticDevices(Runtime& rt)
    : Subsystem(rt), platform_(std::make_unique<Platform>()) {}

HapticDevices::~HapticDevices() {
    Platform& d = *platform_;
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        for (auto& [index, c] : d.controllers) SDL_GameControllerClose(c);
    if (d.haptic && SDL_WasInit(SDL_INIT_HAPTIC)) SDL_HapticClose(d.haptic);
    if (d.hapticInit) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

int HapticDevices::Play(const Haptics::Pattern& p) {
    Platform& d = *platform_;
    auto motor = [](float v) { return static_cast<Uint16>(std::clamp(v, 0.0f, 1.0f) * 0xFFFF); };
    int played = 0;
    // Controllers are only there when the input module opened their subsystem (a window).
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (!SDL_IsGameController(i)) continue;
            SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
            SDL_GameController*& c = d.controllers[id];
            if (!c) c = SDL_GameControllerOpen(i);
            if (c && SDL_GameControllerRumble(c, motor(p.low), motor(p.high), p.milliseconds) == 0)
                ++played;
        }
    }
    // A phone's vibrator is a haptic device; headless runs and tests (no video) skip it.
    if (played == 0 && SDL_WasInit(SDL_INIT_VIDEO)) {
        if (!d.hapticTried) {
            d.hapticTried = true;
            d.hapticInit = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
            if (d.hapticInit && SDL_NumHaptics() > 0) {
                d.haptic = SDL_HapticOpen(0);
                if (d.haptic && SDL_HapticRumbleInit(d.haptic) != 0) {
                    SDL_HapticClose(d.haptic);
                    d.haptic = nullptr;
                }
            }
        }
        if (d.haptic &&
            SDL_HapticRumblePlay(d.haptic, std::max(p.low, p.high), p.milliseconds) == 0)
            ++played;
    }
    return played;
}

}  // namespace engine
