/*
 * Turns a requested kind of vibration into motor strengths and a duration, then passes it to the
 * current runtime's HapticDevices. The request is stored there before anything plays, so the
 * getters can report it even when no device vibrated. Without a current runtime, Play does nothing
 * and the getters return the same defaults a fresh HapticDevices holds.
 */
#include "engine/audio/Haptics.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/HapticDevices.h"
#include "engine/core/Runtime.h"

namespace engine {

namespace {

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
    return {};
}

Haptics::Pattern Haptics::Scaled(Pattern p, float strength) {
    strength = std::clamp(strength, 0.f, 2.f);
    p.low = std::min(1.f, p.low * strength);
    p.high = std::min(1.f, p.high * strength);
    // HeavyImpact at strength 1.5 gives low 1.5 and high 1.2, both capped to 1, while its 90 ms
    // grow to 135.
    if (strength > 1)
        p.milliseconds =
            static_cast<int>(std::lround(static_cast<float>(p.milliseconds) * strength));
    return p;
}

void Haptics::Play(HapticType type, float strength) {
    HapticDevices* d = Devices();
    if (!d) return;
    d->last = type;
    // Kept as asked, before Scaled clamps it to 0..2.
    d->lastStrength = strength;
    ++d->count;
    const Pattern p = Scaled(PatternOf(type), strength);
    // None has no duration and must stop here: the browser's Play raises any duration to at least
    // 1 ms.
    d->lastDevices = p.milliseconds > 0 ? d->Play(p) : 0;
}

float Haptics::LastStrength() {
    HapticDevices* d = Devices();
    return d ? d->lastStrength : 1.f;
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
