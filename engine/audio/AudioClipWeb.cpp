/*
 * Decodes a clip's file into 16-bit samples and uploads them to an OpenAL buffer that the clip
 * owns. Chunk does this on its first call and keeps the result. Length goes through Chunk, so
 * asking for a length can set off the decoding.
 */
#include <AL/al.h>
#include <AL/alc.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/PcmDecoder.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

// The browser's samples: decoded here (stb_vorbis for OGG) into an OpenAL buffer.

namespace engine {

struct AudioSamples {
    ALuint buffer = 0;
    float seconds = 0;
};

AudioClip::~AudioClip() {
    if (!chunk_) return;
    // Buffers go with the sound device's context; after it they are gone already.
    if (alcGetCurrentContext()) alDeleteBuffers(1, &chunk_->buffer);
    delete chunk_;
}

AudioChunk* AudioClip::Chunk() const {
    if (decoded_) return chunk_;
    // Set before any step can fail, so a broken file is read and logged once and later calls
    // return null at once.
    decoded_ = true;
    Runtime* rt = Runtime::Current();
    if (!rt || !rt->Get<AudioSystem>().EnsureOpen()) return nullptr;
    PcmSound pcm;
    std::string why;
    if (!DecodePcm(file_, pcm, why)) {
        Log::Error(file_ + ": sound data: " + why);
        return nullptr;
    }
    ALuint buffer = 0;
    // Clears an error left by earlier calls, so the check below sees only this upload's.
    alGetError();
    alGenBuffers(1, &buffer);
    // The size is in bytes: one second of 44100 Hz stereo is 88200 samples, so 176400 bytes.
    alBufferData(buffer, pcm.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                 pcm.samples.data(), static_cast<ALsizei>(pcm.samples.size() * 2), pcm.rate);
    if (alGetError() != AL_NO_ERROR) {
        Log::Error(file_ + ": sound data: the sound device refused its samples");
        alDeleteBuffers(1, &buffer);
        return nullptr;
    }
    chunk_ = new AudioSamples{buffer, pcm.Seconds()};
    return chunk_;
}

float AudioClip::Length() const {
    return Chunk() ? chunk_->seconds : 0;
}

unsigned AudioClip::BufferOf(const AudioChunk* chunk) {
    return chunk ? chunk->buffer : 0;
}

}  // namespace engine
