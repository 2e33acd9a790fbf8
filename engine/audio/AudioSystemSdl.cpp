/*
 * Plays effects on SDL_mixer channels and music on its single stream, calling the library through
 * function pointers bound at run time. Play and StartMusic open the device through EnsureOpen; the
 * other methods check open_ first and do nothing on a closed device, since the pointers may not be
 * bound by then. tickets_ has one entry for each mixer channel, so its size is the channel count
 * and must change together with the mixer's.
 */
#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/MixerLibrary.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SharedLibrary.h"

// The desktop's sound: SDL_mixer's channels and its music stream.

namespace engine {

namespace {
MixerLibrary theMixer;

// Stops at the first function that is missing, so after a failure the later pointers are unset and
// the table must not be used.
bool BindMixer(SharedLibrary& lib, MixerLibrary& m) {
    return lib.Bind("Mix_Init", m.Init) && lib.Bind("Mix_OpenAudio", m.OpenAudio) &&
           lib.Bind("Mix_CloseAudio", m.CloseAudio) && lib.Bind("Mix_QuerySpec", m.QuerySpec) &&
           lib.Bind("Mix_AllocateChannels", m.AllocateChannels) &&
           lib.Bind("Mix_LoadWAV", m.LoadWAV) && lib.Bind("Mix_FreeChunk", m.FreeChunk) &&
           lib.Bind("Mix_PlayChannel", m.PlayChannel) && lib.Bind("Mix_Playing", m.Playing) &&
           lib.Bind("Mix_HaltChannel", m.HaltChannel) && lib.Bind("Mix_Volume", m.Volume) &&
           lib.Bind("Mix_Pause", m.Pause) && lib.Bind("Mix_Resume", m.Resume) &&
           lib.Bind("Mix_LoadMUS", m.LoadMUS) && lib.Bind("Mix_FreeMusic", m.FreeMusic) &&
           lib.Bind("Mix_PlayMusic", m.PlayMusic) && lib.Bind("Mix_HaltMusic", m.HaltMusic) &&
           lib.Bind("Mix_PauseMusic", m.PauseMusic) && lib.Bind("Mix_ResumeMusic", m.ResumeMusic) &&
           lib.Bind("Mix_PlayingMusic", m.PlayingMusic) &&
           lib.Bind("Mix_VolumeMusic", m.VolumeMusic);
}

// Maps 0..1 to the mixer's 0..128, so 0.5 gives 64. NaN has to be caught before the clamp, which
// would let it through to lround; infinity also becomes silence, not full volume.
int MixerVolume(float volume) {
    if (!std::isfinite(volume)) return 0;
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}
}  // namespace

bool MixerLibrary::Open(std::string& error) {
    // Debian's SDL_mixer 2 (libsdl2-mixer-2.0-0), the library the headers are of.
    static SharedLibrary library("libSDL2_mixer-2.0.so.0");
    // Both statics are set up on the first call only. The library object lives on with them, which
    // keeps the bound pointers valid.
    static const bool bound = BindMixer(library, theMixer);
    if (!bound) error = library.Error();
    return bound;
}

const MixerLibrary& Mixer() {
    return theMixer;
}

AudioSystem::~AudioSystem() {
    GetRuntime().GetPause().RemoveListener(pauseListener_);
    // The music is halted and freed while the device is still open, and the device is closed
    // before SDL's audio is shut down.
    if (open_) {
        Mixer().HaltChannel(-1);
        Mixer().HaltMusic();
        if (music_) Mixer().FreeMusic(music_);
        Mixer().CloseAudio();
    }
    // Tracked apart from open_, because SDL's audio can have started although opening the mixer's
    // device then failed.
    if (audioInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioSystem::EnsureOpen() {
    if (tried_) return open_;
    // Set before the attempt, so a machine without sound gets one try and one error line, not one
    // for each sound.
    tried_ = true;
    std::string missing;
    if (!MixerLibrary::Open(missing)) {
        Log::Error("Audio: no sound device (" + missing + "); sounds are not played");
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Error(std::string("Audio: no sound device (") + SDL_GetError() +
                   "); sounds are not played");
        return false;
    }
    audioInit_ = true;
    Mixer().Init(MIX_INIT_OGG);  // music streams; effects decode without it
    // 44100 Hz stereo with a buffer of 1024 frames, about 23 ms of sound.
    if (Mixer().OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Log::Error(std::string("Audio: no sound device (") + Mix_GetError() +
                   "); sounds are not played");
        return false;
    }
    open_ = true;
    // Sized by what the mixer really allocated. Ticket 0 marks a channel not used yet, as real
    // tickets start at 1.
    tickets_.assign(Mixer().AllocateChannels(kInitialChannels), 0);
    return true;
}

void AudioSystem::OnGamePause(bool paused) {
    pausedWithGame_ = paused;
    if (!open_) return;
    if (paused) {
        // Channel -1 stands for all channels.
        Mixer().Pause(-1);
        Mixer().PauseMusic();
    } else {
        Mixer().Resume(-1);
        Mixer().ResumeMusic();
    }
}

int AudioSystem::FreeChannel() {
    for (;;) {
        // A paused channel still counts as playing in SDL_mixer, so sounds held by a game pause
        // keep their channels. When all 8 are busy the mixer grows to 16 and the next scan finds
        // channel 8; the steps go on to 32 and 64, after which the answer is -1.
        for (int i = 0; i < ChannelCount(); ++i)
            if (!Mixer().Playing(i)) return i;
        if (ChannelCount() >= kMaxChannels) return -1;
        const int grown = std::min(kMaxChannels, std::max(1, ChannelCount() * 2));
        tickets_.resize(Mixer().AllocateChannels(grown), 0);
    }
}

AudioSystem::Voice AudioSystem::Play(const AudioClip& clip, float volume, bool loop) {
    if (!EnsureOpen() || !clip.Chunk()) return {};
    // Rounded to the mixer's own steps, so that the play log shows the volume really used: 0.3
    // becomes 38/128, about 0.297.
    volume = MixerVolume(volume) / float(MIX_MAX_VOLUME);
    const int channel = FreeChannel();
    if (channel < 0) return {};
    // The volume goes first, or the mixer could start the sound at the channel's old one.
    Mixer().Volume(channel, MixerVolume(volume));
    if (Mixer().PlayChannel(channel, clip.Chunk(), loop ? -1 : 0) < 0) return {};
    return Started(channel, clip, volume, loop);
}

bool AudioSystem::IsPlaying(Voice v) const {
    return IsLatest(v) && Mixer().Playing(v.channel);
}

void AudioSystem::Stop(Voice v) {
    if (IsPlaying(v)) Mixer().HaltChannel(v.channel);
}

void AudioSystem::SetVolume(Voice v, float volume) {
    if (IsPlaying(v)) Mixer().Volume(v.channel, MixerVolume(volume));
}

int AudioSystem::PlayingChannels() const {
    return open_ ? Mixer().Playing(-1) : 0;
}

bool AudioSystem::StartMusic(const std::string& file, const std::string& name) {
    if (!EnsureOpen()) return false;
    // The old stream is stopped and freed before the new file is tried, so a file that fails to
    // load leaves silence, not the earlier music.
    Mixer().HaltMusic();
    if (music_) Mixer().FreeMusic(music_);
    music_ = Mixer().LoadMUS(file.c_str());
    if (!music_) {
        Log::Error(file + ": music data: " + Mix_GetError());
        return false;
    }
    Mixer().VolumeMusic(MixerVolume(musicVolume_));
    if (Mixer().PlayMusic(music_, -1) != 0) {
        Log::Error(file + ": music: " + Mix_GetError());
        return false;
    }
    Record(name, musicVolume_, true, true);
    return true;
}

void AudioSystem::StopMusic() {
    if (open_) Mixer().HaltMusic();
}

bool AudioSystem::IsMusicPlaying() const {
    return open_ && Mixer().PlayingMusic();
}

void AudioSystem::SetMusicVolume(float volume) {
    // Kept even while the device is closed; StartMusic applies it to the next music.
    musicVolume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    if (open_) Mixer().VolumeMusic(MixerVolume(musicVolume_));
}

}  // namespace engine
