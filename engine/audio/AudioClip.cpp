/*
 * Loads sound files in two stages: LoadFile checks the header and queues the clip, and Chunk
 * decodes the samples when the audio system or a first user asks for them. The result of that one
 * attempt, good or bad, is kept in chunk_ and decoded_ for the clip's life.
 */
#include "engine/audio/AudioClip.h"

#include <SDL_mixer.h>

#include <filesystem>
#include <fstream>
#include <string_view>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"

namespace engine {

TIPTOE_ASSET(AudioClip);

namespace {
[[maybe_unused]] const bool registered = [] {
    Resources::RegisterLoader(typeid(AudioClip), {".wav", ".ogg"},
                              [](const std::string& file) -> std::shared_ptr<Asset> {
                                  return AudioClip::LoadFile(file);
                              });
    return true;
}();
}  // namespace

AudioClip::~AudioClip() {
    if (chunk_) Mix_FreeChunk(chunk_);
}

namespace {
// "RIFF" size "WAVE", or an Ogg page: the start of every sound file the mixer reads for us.
bool LooksLikeSound(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    char head[12] = {};
    // A file shorter than 12 bytes fails here, whatever it begins with.
    if (!in.read(head, sizeof head)) return false;
    const std::string_view h(head, sizeof head);
    return (h.substr(0, 4) == "RIFF" && h.substr(8, 4) == "WAVE") || h.substr(0, 4) == "OggS";
}
}  // namespace

std::shared_ptr<AudioClip> AudioClip::LoadFile(const std::string& file) {
    auto clip = std::make_shared<AudioClip>();
    clip->file_ = file;
    clip->SetName(std::filesystem::path(file).stem().string());
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) throw AssetError(file + ": cannot be read");
    if (!LooksLikeSound(file))
        throw AssetError(file + ": sound data: neither a WAV nor an OGG stream");
    // Without a runtime nothing is queued, and decoding is left to Chunk.
    if (Runtime* rt = Runtime::Current()) rt->Get<AudioSystem>().DecodeLater(clip);
    return clip;
}

Mix_Chunk* AudioClip::Chunk() const {
    if (decoded_) return chunk_;
    // Set before the attempt, so a missing device or broken data is not tried, or logged, again on
    // every use.
    decoded_ = true;
    // Samples are converted to the device's format as they are decoded, so the device comes
    // first.
    Runtime* rt = Runtime::Current();
    if (!rt || !rt->Get<AudioSystem>().EnsureOpen()) return nullptr;
    chunk_ = Mix_LoadWAV(file_.c_str());
    if (!chunk_) Log::Error(file_ + ": sound data: " + Mix_GetError());
    return chunk_;
}

float AudioClip::Length() const {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (!Chunk() || !Mix_QuerySpec(&freq, &format, &channels) || freq <= 0 || channels <= 0)
        return 0;
    // 16-bit stereo takes 2 * 2 = 4 bytes a frame; at 44100 Hz, 88200 bytes last 0.5 seconds.
    const int bytesPerFrame = (SDL_AUDIO_BITSIZE(format) / 8) * channels;
    return static_cast<float>(chunk_->alen) / static_cast<float>(bytesPerFrame * freq);
}

}  // namespace engine
