#pragma once

// Plays clips on its scene object: one main sound (Play/Stop; looping for music and ambience)
// and any number of overlapping one-shots. A disabled source, or one on an inactive object,
// plays nothing; switching it off stops what it plays, and switching it on again starts its
// clip when `playOnAwake` is set (so a music source resumes when music is switched back on).

#include <memory>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Component.h"

namespace engine {

class AudioClip;

class AudioSource : public Behaviour {
public:
    // Starts `clip` from the beginning, replacing what an earlier Play started.
    void Play();
    // Stops the main sound and every one-shot of this source.
    void Stop();
    // Plays `clip` once at volume × volumeScale alongside whatever this source plays. False
    // when nothing was started (no clip, source off, no sound device, every channel busy).
    bool PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1);
    // Anything of this source still sounding (main sound or one-shot).
    bool IsPlaying() const;
    // These apply to what is playing as well.
    void SetVolume(float value);
    void SetMute(bool value);

    void Reflect(FieldVisitor& visitor) override;
    // Starts `clip` when `playOnAwake` is set.
    void OnEnable() override;
    // Stops everything this source plays.
    void OnDisable() override;

    std::shared_ptr<AudioClip> clip;
    float volume = 1;  // 0..1
    bool loop = false;
    bool playOnAwake = true;
    bool mute = false;

private:
    struct Shot {
        AudioSystem::Voice voice;
        float scale;
    };
    AudioSystem* System() const;
    float Effective(float scale) const;
    AudioSystem::Voice main_;
    std::vector<Shot> shots_;
};

}  // namespace engine
