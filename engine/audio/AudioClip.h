#pragma once

// A sound loaded whole into memory (WAV or OGG), decoded to the sound device's format, for
// effects played by audio sources. Loaded through Resources: Resources::Load<AudioClip>(
// "Sounds/Click") reads assets/Sounds/Click.wav (or .ogg). Without a sound device a clip still
// loads, with no samples, and plays nothing.
//
// Loading checks that the file is a WAV or OGG stream; the samples are decoded later, on the
// frames after the first (the sound system decodes one waiting clip a frame) or at the clip's
// first use, whichever comes first. So the first frame of the game does not wait for every
// sound of the menus and the level. Samples that turn out to be broken log one line naming
// the file, and the clip plays nothing.

#include <memory>
#include <string>

#include "engine/core/Asset.h"

#ifdef __EMSCRIPTEN__
namespace engine {
struct AudioSamples;  // an OpenAL buffer (AudioClipWeb.cpp)
}
using AudioChunk = engine::AudioSamples;
#else
struct Mix_Chunk;
using AudioChunk = Mix_Chunk;
#endif

namespace engine {

class AudioClip : public Asset {
public:
    AudioClip() = default;
    ~AudioClip() override;

    // Checks a sound file; throws AssetError naming the file when it is not a sound.
    static std::shared_ptr<AudioClip> LoadFile(const std::string& file);

    // The samples, decoded now if they were not yet (none without a sound device).
    AudioChunk* Chunk() const;
    bool HasSamples() const { return Chunk() != nullptr; }
    bool IsDecoded() const { return decoded_; }
    const std::string& File() const { return file_; }
    // Seconds, at the device's rate (0 without samples).
    float Length() const;
#ifdef __EMSCRIPTEN__
    // The OpenAL buffer of decoded samples (0 for none).
    static unsigned BufferOf(const AudioChunk* chunk);
#endif

private:
    mutable AudioChunk* chunk_ = nullptr;
    mutable bool decoded_ = false;
    std::string file_;
};

}  // namespace engine
