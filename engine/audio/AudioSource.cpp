/*
 * Plays one replaceable main sound and a list of one-shots through the audio system, keeping only
 * voice handles to them. Volume and mute meet in Effective, which is applied when a sound starts
 * and again to each live voice when either changes.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"

namespace engine {

TIPTOE_COMPONENT(AudioSource);

void AudioSource::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("clip", clip);
    v("volume", volume);
    v("loop", loop);
    v("playOnAwake", playOnAwake);
    v("mute", mute);
}

AudioSystem* AudioSource::System() const {
    Runtime* rt = Runtime::Current();
    return rt ? &rt->Get<AudioSystem>() : nullptr;
}

float AudioSource::Effective(float scale) const {
    // std::clamp would let a NaN through, so values that are not finite count as silence. Volume
    // 0.5 with scale 0.5 gives 0.25.
    if (mute || !std::isfinite(volume) || !std::isfinite(scale)) return 0;
    return std::clamp(volume, 0.0f, 1.0f) * std::clamp(scale, 0.0f, 1.0f);
}

void AudioSource::Play() {
    if (!IsActiveAndEnabled() || !clip) return;
    AudioSystem* audio = System();
    if (!audio) return;
    // Ends the previous main sound so that the two do not overlap; one-shots play on.
    audio->Stop(main_);
    main_ = audio->Play(*clip, Effective(1), loop);
}

void AudioSource::Stop() {
    AudioSystem* audio = System();
    if (!audio) return;
    audio->Stop(main_);
    main_ = {};
    for (const Shot& s : shots_) audio->Stop(s.voice);
    shots_.clear();
}

bool AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& shotClip, float volumeScale) {
    if (!IsActiveAndEnabled() || !shotClip) return false;
    AudioSystem* audio = System();
    if (!audio) return false;
    // Finished shots are dropped here, which keeps the list from growing with every shot.
    std::erase_if(shots_, [&](const Shot& s) { return !audio->IsPlaying(s.voice); });
    AudioSystem::Voice voice = audio->Play(*shotClip, Effective(volumeScale), false);
    if (!voice) return false;
    // The caller's own scale is kept, not the product, so that SetMute can work out the loudness
    // again from a new volume.
    shots_.push_back({voice, volumeScale});
    return true;
}

bool AudioSource::IsPlaying() const {
    AudioSystem* audio = System();
    if (!audio) return false;
    return audio->IsPlaying(main_) || std::any_of(shots_.begin(), shots_.end(), [&](const Shot& s) {
               return audio->IsPlaying(s.voice);
           });
}

void AudioSource::SetVolume(float value) {
    volume = value;
    // Setting mute to its present value pushes the new volume to all voices.
    SetMute(mute);
}

void AudioSource::SetMute(bool value) {
    mute = value;
    AudioSystem* audio = System();
    if (!audio) return;
    audio->SetVolume(main_, Effective(1));
    for (const Shot& s : shots_) audio->SetVolume(s.voice, Effective(s.scale));
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

}  // namespace engine
