/*
 * Plays effects and music through OpenAL sources, one for each channel and a separate one for
 * music. sources_, tickets_ and pausedByGame_ run in parallel, indexed by channel, and have to
 * grow together. Play and StartMusic open the device on demand through EnsureOpen, while the other
 * methods do nothing until it is open. OpenAL has no call here that pauses everything with the
 * game, so OnGamePause walks the sources and marks those it paused itself.
 */
#include <AL/al.h>
#include <AL/alc.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Asset.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

// The browser's sound: OpenAL over Web Audio, a source for each channel and one for the music.
// A browser starts its sound only after the player's first touch or key; until then sounds
// play silently and go on from there.

namespace engine {

namespace {
// NaN and infinity become silence; other values are clamped, so 1.5 gives 1.
float Gain(float volume) {
    return std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

// A paused source counts as busy, or FreeChannel would hand out a channel whose sound is only
// waiting for the game to resume.
bool Busy(ALuint source) {
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING || state == AL_PAUSED;
}

ALCdevice* Device(void* p) {
    return static_cast<ALCdevice*>(p);
}
}  // namespace

AudioSystem::~AudioSystem() {
    GetRuntime().GetPause().RemoveListener(pauseListener_);
    if (!open_) return;
    // Sources go before buffers, because OpenAL does not delete a buffer that a source still uses.
    // The music clip is released while the context is still current, since its destructor deletes
    // the buffer only then.
    for (ALuint s : sources_) alSourceStop(s);
    alDeleteSources(static_cast<ALsizei>(sources_.size()), sources_.data());
    alSourceStop(musicSource_);
    alDeleteSources(1, &musicSource_);
    music_.reset();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context_));
    alcCloseDevice(Device(device_));
}

bool AudioSystem::EnsureOpen() {
    if (tried_) return open_;
    // Set before the attempt, so a failed opening is logged once and later calls just return
    // false.
    tried_ = true;
    device_ = alcOpenDevice(nullptr);
    if (!device_) {
        Log::Error(
            "Audio: no sound device (the browser gives no Web Audio); sounds are not played");
        return false;
    }
    context_ = alcCreateContext(Device(device_), nullptr);
    if (!context_ || !alcMakeContextCurrent(static_cast<ALCcontext*>(context_))) {
        Log::Error("Audio: no sound device (no Web Audio context); sounds are not played");
        // A context may exist although it could not be made current, so it is destroyed here
        // before its device is closed.
        if (context_) alcDestroyContext(static_cast<ALCcontext*>(context_));
        alcCloseDevice(Device(device_));
        device_ = context_ = nullptr;
        return false;
    }
    open_ = true;
    sources_.resize(kInitialChannels);
    alGenSources(kInitialChannels, sources_.data());
    tickets_.assign(kInitialChannels, 0);
    pausedByGame_.assign(kInitialChannels, false);
    alGenSources(1, &musicSource_);
    alSourcei(musicSource_, AL_LOOPING, AL_TRUE);
    return true;
}

void AudioSystem::OnGamePause(bool paused) {
    pausedWithGame_ = paused;
    if (!open_) return;
    for (size_t i = 0; i < sources_.size(); ++i) {
        ALint state = AL_STOPPED;
        alGetSourcei(sources_[i], AL_SOURCE_STATE, &state);
        // Only sources that are playing are marked, so resuming touches none that the pause did
        // not stop.
        if (paused && state == AL_PLAYING) {
            alSourcePause(sources_[i]);
            pausedByGame_[i] = true;
        } else if (!paused && pausedByGame_[i]) {
            // A sound stopped during the pause is no longer in the paused state. Without this
            // check alSourcePlay would start it again from its beginning.
            if (state == AL_PAUSED) alSourcePlay(sources_[i]);
            pausedByGame_[i] = false;
        }
    }
    ALint music = AL_STOPPED;
    alGetSourcei(musicSource_, AL_SOURCE_STATE, &music);
    if (paused && music == AL_PLAYING) {
        alSourcePause(musicSource_);
        musicPausedByGame_ = true;
    } else if (!paused && musicPausedByGame_) {
        if (music == AL_PAUSED) alSourcePlay(musicSource_);
        musicPausedByGame_ = false;
    }
}

int AudioSystem::FreeChannel() {
    for (;;) {
        for (int i = 0; i < ChannelCount(); ++i)
            if (!Busy(sources_[i])) return i;
        if (ChannelCount() >= kMaxChannels) return -1;
        const int grown = std::min(kMaxChannels, std::max(1, ChannelCount() * 2));
        // Worked out before tickets_ grows, as ChannelCount is its size. Going from 8 to 16 adds 8
        // sources, written from index 8 on, so the existing ones keep their channels.
        const int added = grown - ChannelCount();
        sources_.resize(grown);
        alGenSources(added, sources_.data() + (grown - added));
        tickets_.resize(grown, 0);
        pausedByGame_.resize(grown, false);
    }
}

AudioSystem::Voice AudioSystem::Play(const AudioClip& clip, float volume, bool loop) {
    if (!EnsureOpen() || !clip.Chunk()) return {};
    volume = Gain(volume);
    const int channel = FreeChannel();
    if (channel < 0) return {};
    const ALuint source = sources_[channel];
    // OpenAL accepts a new buffer only on a source that is neither playing nor paused.
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(AudioClip::BufferOf(clip.Chunk())));
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_GAIN, volume);
    alSourcePlay(source);
    // The mark may be left from a sound that the pause held and that was then stopped; it does not
    // belong to the new one.
    pausedByGame_[channel] = false;
    return Started(channel, clip, volume, loop);
}

bool AudioSystem::IsPlaying(Voice v) const {
    return IsLatest(v) && Busy(sources_[v.channel]);
}

void AudioSystem::Stop(Voice v) {
    if (IsPlaying(v)) alSourceStop(sources_[v.channel]);
}

void AudioSystem::SetVolume(Voice v, float volume) {
    if (IsPlaying(v)) alSourcef(sources_[v.channel], AL_GAIN, Gain(volume));
}

int AudioSystem::PlayingChannels() const {
    if (!open_) return 0;
    return static_cast<int>(std::count_if(sources_.begin(), sources_.end(), Busy));
}

bool AudioSystem::StartMusic(const std::string& file, const std::string& name) {
    if (!EnsureOpen()) return false;
    alSourceStop(musicSource_);
    // Detached before music_ is replaced: dropping the old clip may delete its buffer, which
    // OpenAL refuses while a source holds it.
    alSourcei(musicSource_, AL_BUFFER, 0);
    try {
        // The music is a whole clip here, not a stream. LoadFile also queues it for later
        // decoding, but the Chunk call below decodes it at once, so BeginFrame finds it done and
        // drops the entry.
        music_ = AudioClip::LoadFile(file);
    } catch (const AssetError& e) {
        music_.reset();
        Log::Error(std::string(e.what()));
        return false;
    }
    if (!music_->Chunk()) return false;  // the decoder said why
    alSourcei(musicSource_, AL_BUFFER, static_cast<ALint>(AudioClip::BufferOf(music_->Chunk())));
    // Volume is set before playing, so the music does not begin at the source's old gain.
    alSourcef(musicSource_, AL_GAIN, musicVolume_);
    alSourcePlay(musicSource_);
    musicPausedByGame_ = false;
    Record(name, musicVolume_, true, true);
    return true;
}

void AudioSystem::StopMusic() {
    // music_ keeps its samples until other music replaces it. If the game is paused, the stopped
    // state keeps OnGamePause from starting it again.
    if (open_) alSourceStop(musicSource_);
}

bool AudioSystem::IsMusicPlaying() const {
    return open_ && Busy(musicSource_);
}

void AudioSystem::SetMusicVolume(float volume) {
    // Remembered without a device as well, for StartMusic to apply.
    musicVolume_ = Gain(volume);
    if (open_) alSourcef(musicSource_, AL_GAIN, musicVolume_);
}

}  // namespace engine

// For the page's browser tests (as engine/ui/PageProbeWeb.cpp): "open N" or "closed N", whether
// the sound device opened and how many sounds have started.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tiptoe_probe_sounds() {
    // Static so that the returned pointer outlives the call; the next call overwrites the text.
    static std::string answer;
    engine::Runtime* rt = engine::Runtime::Current();
    engine::AudioSystem* audio = rt ? rt->Find<engine::AudioSystem>() : nullptr;
    // After three sounds on an open device this reads "open 3"; with no runtime or no audio system
    // it is "closed 0".
    answer = audio ? std::string(audio->IsOpen() ? "open " : "closed ") +
                         std::to_string(audio->PlayCount())
                   : std::string("closed 0");
    return answer.c_str();
}
