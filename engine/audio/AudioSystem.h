#pragma once

// The sound device and its mixer: effects on mixer channels, one music stream (SDL_mixer on
// the desktop, AudioSystemSdl.cpp; OpenAL over the browser's Web Audio, AudioSystemWeb.cpp).
// The device is
// opened on first use; where it cannot be opened (no sound card, a server without audio) one
// error line says so and everything plays nothing, so the game runs on. Tests run against
// SDL's "dummy" driver: a real mixer and device that make no sound.
//
// Every sound that starts is also written to a short play log, which tests and tools read to
// see what was played.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Subsystem.h"

#ifndef __EMSCRIPTEN__
typedef struct _Mix_Music Mix_Music;
#endif

namespace engine {

class AudioClip;

class AudioSystem : public Subsystem {
public:
    // A sound started on a channel; the ticket tells it apart from later sounds on the same
    // channel.
    struct Voice {
        int channel = -1;
        std::uint64_t ticket = 0;
        explicit operator bool() const { return channel >= 0; }
    };
    struct PlayRecord {
        std::string clip;  // the clip's resources path, or its name
        float volume = 0;
        bool loop = false;
        bool music = false;
        int frame = 0;
    };
    // Channels start at kInitialChannels and grow (doubling) while all are busy, up to
    // kMaxChannels; past that a new sound is dropped.
    static constexpr int kInitialChannels = 8;
    static constexpr int kMaxChannels = 64;
    static constexpr size_t kPlayLogLength = 256;

    explicit AudioSystem(Runtime& runtime);
    ~AudioSystem() override;

    // Opens the device if needed; false when there is none.
    bool EnsureOpen();
    bool IsOpen() const { return open_; }

    // Volume 0..1. Gives no voice when nothing could be played.
    Voice Play(const AudioClip& clip, float volume, bool loop);
    bool IsPlaying(Voice voice) const;
    void Stop(Voice voice);
    void SetVolume(Voice voice, float volume);

    // Music loops until stopped or replaced. `path` is a resources path ("Sounds/Theme").
    bool PlayMusic(const AudioClip& clip);
    bool PlayMusic(const std::string& path);
    void StopMusic();
    bool IsMusicPlaying() const;
    void SetMusicVolume(float volume);
    float MusicVolume() const { return musicVolume_; }

    // True while the game is paused (GamePause): every channel and the music are paused with
    // it and resume where they were.
    bool IsPausedWithGame() const { return pausedWithGame_; }

    int ChannelCount() const { return static_cast<int>(tickets_.size()); }
    int PlayingChannels() const;
    // The latest sounds started, oldest first (at most kPlayLogLength).
    const std::deque<PlayRecord>& PlayLog() const { return playLog_; }
    // Every sound started since the system was made.
    int PlayCount() const { return playCount_; }

    // A clip whose samples are decoded on a later frame (one clip a frame, from the second
    // frame on), unless it is played first.
    void DecodeLater(const std::shared_ptr<AudioClip>& clip);
    size_t DecodesWaiting() const { return toDecode_.size(); }
    void BeginFrame() override;

private:
    int FreeChannel();
    bool StartMusic(const std::string& file, const std::string& name);
    void Record(std::string clip, float volume, bool loop, bool music);
    // A sound that began on `channel`: its ticket, and the play log.
    Voice Started(int channel, const AudioClip& clip, float volume, bool loop);
    // The device is open and the voice's sound is the latest on its channel.
    bool IsLatest(Voice v) const;

    void OnGamePause(bool paused);

    int pauseListener_ = 0;
    bool pausedWithGame_ = false;
    bool tried_ = false;
    bool open_ = false;
    bool audioInit_ = false;
    std::vector<std::uint64_t> tickets_;  // per channel: the ticket of its latest sound
    std::uint64_t nextTicket_ = 1;
#ifdef __EMSCRIPTEN__
    void* device_ = nullptr;          // ALCdevice
    void* context_ = nullptr;         // ALCcontext
    std::vector<unsigned> sources_;   // an OpenAL source a channel
    std::vector<bool> pausedByGame_;  // per channel: playing when the game paused
    unsigned musicSource_ = 0;
    std::shared_ptr<AudioClip> music_;
    bool musicPausedByGame_ = false;
#else
    Mix_Music* music_ = nullptr;
#endif
    float musicVolume_ = 1;
    std::deque<PlayRecord> playLog_;
    int playCount_ = 0;
    std::deque<std::weak_ptr<AudioClip>> toDecode_;
};

}  // namespace engine
