#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

// The desktop's sound: SDL_mixer's channels and its music stream.

namespace engine {

namespace {
int MixerVolume(float volume) {
    if (!std::isfinite(volume)) return 0;
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}
}  // namespace

AudioSystem::~AudioSystem() {
    GetRuntime().GetPause().RemoveListener(pauseListener_);
    if (open_) {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        if (music_) Mix_FreeMusic(music_);
        Mix_CloseAudio();
    }
    if (audioInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioSystem::EnsureOpen() {
    if (tried_) return open_;
    tried_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Error(std::string("Audio: no sound device (") + SDL_GetError() +
                   "); sounds are not played");
        return false;
    }
    audioInit_ = true;
    Mix_Init(MIX_INIT_OGG);  // music streams; effects decode without it
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Log::Error(std::string("Audio: no sound device (") + Mix_GetError() +
                   "); sounds are not played");
        return false;
    }
    open_ = true;
    tickets_.assign(Mix_AllocateChannels(kInitialChannels), 0);
    return true;
}

void AudioSystem::OnGamePause(bool paused) {
    pausedWithGame_ = paused;
    if (!open_) return;
    if (paused) {
        Mix_Pause(-1);
        Mix_PauseMusic();
    } else {
        Mix_Resume(-1);
        Mix_ResumeMusic();
    }
}

int AudioSystem::FreeChannel() {
    for (;;) {
        for (int i = 0; i < ChannelCount(); ++i)
            if (!Mix_Playing(i)) return i;
        if (ChannelCount() >= kMaxChannels) return -1;
        const int grown = std::min(kMaxChannels, std::max(1, ChannelCount() * 2));
        tickets_.resize(Mix_AllocateChannels(grown), 0);
    }
}

AudioSystem::Voice AudioSystem::Play(const AudioClip& clip, float volume, bool loop) {
    if (!EnsureOpen() || !clip.Chunk()) return {};
    volume = MixerVolume(volume) / float(MIX_MAX_VOLUME);
    const int channel = FreeChannel();
    if (channel < 0) return {};
    // The volume goes first, or the mixer could start the sound at the channel's old one.
    Mix_Volume(channel, MixerVolume(volume));
    if (Mix_PlayChannel(channel, clip.Chunk(), loop ? -1 : 0) < 0) return {};
    return Started(channel, clip, volume, loop);
}

bool AudioSystem::IsPlaying(Voice v) const {
    return IsLatest(v) && Mix_Playing(v.channel);
}

void AudioSystem::Stop(Voice v) {
    if (IsPlaying(v)) Mix_HaltChannel(v.channel);
}

void AudioSystem::SetVolume(Voice v, float volume) {
    if (IsPlaying(v)) Mix_Volume(v.channel, MixerVolume(volume));
}

int AudioSystem::PlayingChannels() const {
    return open_ ? Mix_Playing(-1) : 0;
}

bool AudioSystem::StartMusic(const std::string& file, const std::string& name) {
    if (!EnsureOpen()) return false;
    Mix_HaltMusic();
    if (music_) Mix_FreeMusic(music_);
    music_ = Mix_LoadMUS(file.c_str());
    if (!music_) {
        Log::Error(file + ": music data: " + Mix_GetError());
        return false;
    }
    Mix_VolumeMusic(MixerVolume(musicVolume_));
    if (Mix_PlayMusic(music_, -1) != 0) {
        Log::Error(file + ": music: " + Mix_GetError());
        return false;
    }
    Record(name, musicVolume_, true, true);
    return true;
}

void AudioSystem::StopMusic() {
    if (open_) Mix_HaltMusic();
}

bool AudioSystem::IsMusicPlaying() const {
    return open_ && Mix_PlayingMusic();
}

void AudioSystem::SetMusicVolume(float volume) {
    musicVolume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    if (open_) Mix_VolumeMusic(MixerVolume(musicVolume_));
}

}  // namespace engine
