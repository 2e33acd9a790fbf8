/*
 * Holds the part of the sound system that both platforms share: the decoding queue, the lookup of
 * music files, and the tickets and log of started sounds. LoadFile fills the queue and BeginFrame
 * drains it. The platform's Play and StartMusic do the sounding and report back through Started
 * and Record once a sound has begun.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

namespace engine {

// Asks for the present state too, so a system made during a pause already reports it.
AudioSystem::AudioSystem(Runtime& runtime) : Subsystem(runtime) {
    pauseListener_ = runtime.GetPause().AddListener([this](bool paused) { OnGamePause(paused); });
    pausedWithGame_ = runtime.GetPause().IsPaused();
}

void AudioSystem::DecodeLater(const std::shared_ptr<AudioClip>& clip) {
    toDecode_.push_back(clip);
}

void AudioSystem::BeginFrame() {
    // The first frame is the one a player waits for; sounds can wait for the next ones.
    if (Time::FrameCount() <= 1) return;
    bool decodedOne = false;
    // Clips that are gone or already decoded are dropped without using up the frame's one decode.
    // With A and B waiting, this frame decodes and removes A, then returns at B, which stays in
    // front for the next frame.
    while (!toDecode_.empty()) {
        std::shared_ptr<AudioClip> clip = toDecode_.front().lock();
        if (clip && !clip->IsDecoded()) {
            if (decodedOne) return;
            clip->Chunk();
            decodedOne = true;
        }
        toDecode_.pop_front();
    }
}

bool AudioSystem::PlayMusic(const AudioClip& clip) {
    if (clip.File().empty()) return false;
    return StartMusic(clip.File(), clip.Path().empty() ? clip.GetName() : clip.Path());
}

bool AudioSystem::PlayMusic(const std::string& path) {
    Resources& resources = GetRuntime().GetResources();
    if (path.find("..") == std::string::npos) {  // stay inside the resources root
        for (const char* ext : {".ogg", ".wav"}) {
            const std::string file = resources.FileFor(path, ext);
            std::error_code ec;
            if (std::filesystem::is_regular_file(file, ec)) return StartMusic(file, path);
        }
    }
    Log::Error("Audio: no music at " + resources.FileFor(path, ".ogg"));
    return false;
}

AudioSystem::Voice AudioSystem::Started(int channel, const AudioClip& clip, float volume,
                                        bool loop) {
    const std::uint64_t ticket = nextTicket_++;
    tickets_[channel] = ticket;
    Record(clip.Path().empty() ? clip.GetName() : clip.Path(), volume, loop, false);
    return {channel, ticket};
}

// Guards against a channel that has been reused: if voice {2, 5} ended and ticket 9 now sounds on
// channel 2, the old voice no longer matches, so stopping it leaves the new sound alone.
bool AudioSystem::IsLatest(Voice v) const {
    return open_ && v && v.channel < ChannelCount() && tickets_[v.channel] == v.ticket;
}

void AudioSystem::Record(std::string clip, float volume, bool loop, bool music) {
    playLog_.push_back({std::move(clip), volume, loop, music, GetRuntime().GetTime().frameCount});
    // Only the log is trimmed: after 300 sounds it holds the last 256 while playCount_ says 300.
    if (playLog_.size() > kPlayLogLength) playLog_.pop_front();
    ++playCount_;
}

}  // namespace engine
