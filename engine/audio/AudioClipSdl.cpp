#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/MixerLibrary.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

// The desktop's samples: SDL_mixer chunks in the device's format.

namespace engine {

AudioClip::~AudioClip() {
    if (chunk_) Mixer().FreeChunk(chunk_);
}

Mix_Chunk* AudioClip::Chunk() const {
    if (decoded_) return chunk_;
    decoded_ = true;
    // Samples are converted to the device's format as they are decoded, so the device comes
    // first.
    Runtime* rt = Runtime::Current();
    if (!rt || !rt->Get<AudioSystem>().EnsureOpen()) return nullptr;
    chunk_ = Mixer().LoadWAV(file_.c_str());
    if (!chunk_) Log::Error(file_ + ": sound data: " + Mix_GetError());
    return chunk_;
}

float AudioClip::Length() const {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (!Chunk() || !Mixer().QuerySpec(&freq, &format, &channels) || freq <= 0 || channels <= 0)
        return 0;
    const int bytesPerFrame = (SDL_AUDIO_BITSIZE(format) / 8) * channels;
    return static_cast<float>(chunk_->alen) / static_cast<float>(bytesPerFrame * freq);
}

}  // namespace engine
