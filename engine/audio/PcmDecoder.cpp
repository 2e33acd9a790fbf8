/*
 * Turns a sound file's bytes into interleaved 16-bit samples, choosing the decoder by the leading
 * signature bytes, not the file's extension. The overload taking a path reads the whole file and
 * calls the one for memory, which clears the output and runs DecodeWav or DecodeOgg. After a
 * failure the output may already hold a channel count and rate, so it is only meaningful when the
 * result is true.
 */
#include "engine/audio/PcmDecoder.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/audio/StbVorbis.h"

namespace engine {

namespace {
std::uint32_t U32(const std::uint8_t* p) {
    // Little-endian. The top byte is widened to unsigned first, because shifting a value of 0x80
    // or more by 24 would not fit a signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

bool DecodeWav(const std::vector<std::uint8_t>& b, PcmSound& out, std::string& why) {
    int bits = 0;
    bool haveFormat = false;
    // Chunks after the 12-byte header: 4 bytes of id, 4 of size, the data, a pad byte to even.
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::uint32_t size = U32(&b[at + 4]);
        const size_t body = at + 8;
        // The loop condition guarantees body <= b.size(), so this subtraction cannot wrap, whereas
        // adding an untrusted size to body could where size_t has 32 bits.
        if (size > b.size() - body) {
            why = "WAV chunk runs past the end of the file";
            return false;
        }
        if (std::memcmp(&b[at], "fmt ", 4) == 0) {
            // The last field read below, the bit depth, ends at byte 16 of the chunk.
            if (size < 16) {
                why = "WAV format chunk is too short";
                return false;
            }
            const int format = U16(&b[body]);
            out.channels = U16(&b[body + 2]);
            out.rate = static_cast<int>(U32(&b[body + 4]));
            bits = U16(&b[body + 14]);
            if (format != 1 || (bits != 8 && bits != 16)) {
                why = "WAV data is not 8- or 16-bit PCM";
                return false;
            }
            if (out.channels < 1 || out.channels > 2 || out.rate < 1000 || out.rate > 192000) {
                why = "WAV format: " + std::to_string(out.channels) + " channels at " +
                      std::to_string(out.rate) + " Hz";
                return false;
            }
            haveFormat = true;
        } else if (std::memcmp(&b[at], "data", 4) == 0) {
            if (!haveFormat) {
                why = "WAV data comes before its format";
                return false;
            }
            // A trailing incomplete frame is dropped: 15 bytes of 16-bit stereo hold 7 whole
            // samples, of which 6 are kept.
            const size_t count = bits == 16 ? size / 2 : size;
            out.samples.resize(count - count % static_cast<size_t>(out.channels));
            // 8-bit WAV samples are unsigned with silence at 128, so 128 becomes 0, 0 becomes
            // -32768 and 255 becomes 32512.
            for (size_t i = 0; i < out.samples.size(); ++i)
                out.samples[i] = bits == 16 ? static_cast<std::int16_t>(U16(&b[body + 2 * i]))
                                            : static_cast<std::int16_t>((b[body + i] - 128) << 8);
            return true;
        }
        at = body + size + (size & 1);
    }
    why = haveFormat ? "WAV file has no data chunk" : "WAV file has no format chunk";
    return false;
}

bool DecodeOgg(const std::vector<std::uint8_t>& b, PcmSound& out, std::string& why) {
    short* samples = nullptr;
    // The decoder allocates `samples` and the caller must free it, also when the channel count is
    // refused. The result counts frames, not single samples, hence the multiplication by channels
    // below.
    const int frames = stb_vorbis_decode_memory(b.data(), static_cast<int>(b.size()), &out.channels,
                                                &out.rate, &samples);
    if (frames < 0 || !samples) {
        why = "not a Vorbis stream this decoder can read";
        return false;
    }
    if (out.channels < 1 || out.channels > 2) {
        std::free(samples);
        why = "Vorbis stream has " + std::to_string(out.channels) + " channels (1 or 2 play)";
        return false;
    }
    out.samples.assign(samples, samples + static_cast<size_t>(frames) * out.channels);
    std::free(samples);
    return true;
}
}  // namespace

float PcmSound::Seconds() const {
    if (channels <= 0 || rate <= 0) return 0;
    // 88200 stereo samples at 44100 Hz are 44100 frames, which is one second.
    return static_cast<float>(samples.size() / static_cast<size_t>(channels)) /
           static_cast<float>(rate);
}

bool DecodePcm(const std::vector<std::uint8_t>& bytes, PcmSound& out, std::string& why) {
    out = {};
    if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
        std::memcmp(bytes.data() + 8, "WAVE", 4) == 0)
        return DecodeWav(bytes, out, why);
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0)
        return DecodeOgg(bytes, out, why);
    why = "neither a WAV nor an OGG stream";
    return false;
}

bool DecodePcm(const std::string& file, PcmSound& out, std::string& why) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        why = "cannot be read";
        return false;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    return DecodePcm(bytes, out, why);
}

}  // namespace engine
