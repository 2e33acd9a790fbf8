#pragma once

// Decodes a whole sound file (WAV with 8- or 16-bit PCM, or Ogg Vorbis) into 16-bit samples,
// for a platform whose sound device takes samples rather than files (the browser's OpenAL).
// The desktop's mixer decodes files itself.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct PcmSound {
    std::vector<std::int16_t> samples;  // interleaved, `channels` per frame
    int channels = 0;                   // 1 or 2
    int rate = 0;                       // frames a second
    float Seconds() const;
};

// False, with `why` naming what is wrong (the caller names the file), when the file cannot be
// read or its data is not a sound this decoder knows.
bool DecodePcm(const std::string& file, PcmSound& out, std::string& why);
// The same for bytes already in memory.
bool DecodePcm(const std::vector<std::uint8_t>& bytes, PcmSound& out, std::string& why);

}  // namespace engine
