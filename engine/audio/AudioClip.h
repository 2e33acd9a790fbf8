#pragma once

// A sound loaded whole into memory (WAV or OGG), decoded to the sound device's format, for
// effects played by audio sources. Loaded through Resources: Resources::Load<AudioClip>(
// "Sounds/Click") reads assets/Sounds/Click.wav (or .ogg). Without a sound device a clip still
// loads, with no samples, and plays nothing.

#include <memory>
#include <string>

#include "engine/core/Asset.h"

struct Mix_Chunk;

namespace engine {

class AudioClip : public Asset {
public:
    AudioClip() = default;
    ~AudioClip() override;

    // Reads a sound file; throws AssetError naming the file when it is not a sound.
    static std::shared_ptr<AudioClip> LoadFile(const std::string& file);

    Mix_Chunk* Chunk() const { return chunk_; }
    bool HasSamples() const { return chunk_ != nullptr; }
    const std::string& File() const { return file_; }
    // Seconds, at the device's rate (0 without samples).
    float Length() const;

private:
    Mix_Chunk* chunk_ = nullptr;
    std::string file_;
};

}  // namespace engine
