#include "engine/audio/AudioClip.h"

#include <SDL_mixer.h>

#include <filesystem>

#include "engine/audio/AudioSystem.h"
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

std::shared_ptr<AudioClip> AudioClip::LoadFile(const std::string& file) {
    auto clip = std::make_shared<AudioClip>();
    clip->file_ = file;
    clip->SetName(std::filesystem::path(file).stem().string());
    // Samples are converted to the device's format as they load, so the device comes first.
    Runtime* rt = Runtime::Current();
    if (!rt || !rt->Get<AudioSystem>().EnsureOpen()) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec))
            throw AssetError(file + ": cannot be read");
        return clip;
    }
    clip->chunk_ = Mix_LoadWAV(file.c_str());
    if (!clip->chunk_) throw AssetError(file + ": sound data: " + Mix_GetError());
    return clip;
}

float AudioClip::Length() const {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (!chunk_ || !Mix_QuerySpec(&freq, &format, &channels) || freq <= 0 || channels <= 0)
        return 0;
    const int bytesPerFrame = (SDL_AUDIO_BITSIZE(format) / 8) * channels;
    return static_cast<float>(chunk_->alen) / static_cast<float>(bytesPerFrame * freq);
}

}  // namespace engine
