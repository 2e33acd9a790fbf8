/*
 * Runs DecodePcm on files from disk and on WAV bytes built in memory, and checks the 16-bit
 * samples, channels and rate it returns, or the reason it gives for refusing. The small helpers
 * append to a byte vector, and Wav uses them to lay out a whole file. Broken inputs come from odd
 * arguments to Wav, from cutting off its tail or from handwritten bytes.
 */
#include "engine/audio/PcmDecoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// The decoder the browser build plays its sounds with (the desktop's mixer reads files
// itself): real files of the game, made WAV headers, and broken ones.

namespace {

using engine::DecodePcm;
using engine::PcmSound;

// Lowest byte first, as WAV wants it, whatever the machine's own order: 22050 is 0x5622 and
// becomes 22 56 00 00.
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Exactly four characters without a terminator, so shorter names need padding, as in "fmt ".
void Tag(std::vector<std::uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(tag[i]));
}

// A WAV file of `data`, with a chunk of another kind before the format when `extraChunk`.
std::vector<std::uint8_t> Wav(int channels, int rate, int bits,
                              const std::vector<std::uint8_t>& data, int format = 1,
                              bool extraChunk = false) {
    std::vector<std::uint8_t> b;
    Tag(b, "RIFF");
    // The overall size stays 0 even in the sounds that must decode, so the decoder cannot rely on
    // this field.
    Put32(b, 0);
    Tag(b, "WAVE");
    if (extraChunk) {
        Tag(b, "LIST");
        // The size says 3 but four bytes follow; a reader that skipped only three would look for
        // the next tag one byte too early.
        Put32(b, 3);
        b.insert(b.end(), {1, 2, 3, 0});  // odd size: a pad byte follows
    }
    Tag(b, "fmt ");
    Put32(b, 16);
    Put16(b, static_cast<std::uint16_t>(format));
    Put16(b, static_cast<std::uint16_t>(channels));
    Put32(b, static_cast<std::uint32_t>(rate));
    // For 22050 Hz stereo at 16 bits this is 88200 bytes a second, and the frame size below is 4.
    Put32(b, static_cast<std::uint32_t>(rate * channels * bits / 8));
    Put16(b, static_cast<std::uint16_t>(channels * bits / 8));
    Put16(b, static_cast<std::uint16_t>(bits));
    Tag(b, "data");
    Put32(b, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

TEST(PcmDecoder, DecodesTheGamesOggSounds) {
    for (const char* name : {"Click", "LevelDone", "PickUp"}) {
        PcmSound s;
        std::string why;
        ASSERT_TRUE(
            DecodePcm(std::string(TIPTOE_SOURCE_DIR) + "/assets/Sounds/" + name + ".ogg", s, why))
            << name << ": " << why;
        EXPECT_EQ(s.channels, 1) << name;
        EXPECT_EQ(s.rate, 44100) << name;
        EXPECT_GT(s.Seconds(), 0.01f) << name;
        EXPECT_LT(s.Seconds(), 10.0f) << name;
    }
}

TEST(PcmDecoder, Decodes16And8BitWavInStereoAndMono) {
    PcmSound s;
    std::string why;
    // 16-bit stereo, two frames, after a chunk of another kind with an odd size.
    ASSERT_TRUE(DecodePcm(
        Wav(2, 22050, 16, {0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x7F}, 1, true), s, why))
        << why;
    EXPECT_EQ(s.channels, 2);
    EXPECT_EQ(s.rate, 22050);
    // Left and right alternate, low byte first: 00 80 reads as 0x8000, which is -32768. Four
    // samples in two channels are two frames, the count the length is based on.
    EXPECT_EQ(s.samples, (std::vector<std::int16_t>{1, -1, -32768, 32767}));
    EXPECT_FLOAT_EQ(s.Seconds(), 2.0f / 22050);
    // 8-bit mono is unsigned around 128.
    ASSERT_TRUE(DecodePcm(Wav(1, 8000, 8, {128, 255, 0}), s, why)) << why;
    // Each byte loses 128 and is multiplied by 256, so 255 becomes 32512 and 0 becomes -32768.
    EXPECT_EQ(s.samples, (std::vector<std::int16_t>{0, 127 << 8, -128 << 8}));
}

TEST(PcmDecoder, RefusesBrokenSoundsSayingWhy) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* why;
    };
    std::vector<std::uint8_t> truncated = Wav(1, 8000, 16, {1, 2, 3, 4});
    // Two data bytes are left while the chunk header still promises four.
    truncated.resize(truncated.size() - 2);
    std::vector<std::uint8_t> noData = Wav(1, 8000, 16, {});
    // With no samples, the last 8 bytes are the data tag and its size, so the file now ends after
    // the format chunk.
    noData.resize(noData.size() - 8);
    const std::vector<Case> cases = {
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, "neither a WAV"},
        {"empty", {}, "neither a WAV"},
        {"float samples", Wav(1, 8000, 32, {0, 0, 0, 0}, 3), "not 8- or 16-bit PCM"},
        {"24-bit", Wav(1, 8000, 24, {0, 0, 0}), "not 8- or 16-bit PCM"},
        {"six channels", Wav(6, 8000, 16, {}), "6 channels"},
        {"no rate", Wav(1, 0, 16, {}), "at 0 Hz"},
        {"truncated data", truncated, "runs past the end"},
        {"no data chunk", noData, "no data chunk"},
        {"broken Vorbis", {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0}, "not a Vorbis stream"},
    };
    for (const Case& c : cases) {
        PcmSound s;
        std::string why;
        EXPECT_FALSE(DecodePcm(c.bytes, s, why)) << c.what;
        // Each reason is matched as a part of the message, which may say more around it.
        EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
    }
    PcmSound s;
    std::string why;
    // The overload that takes a path must also fail with a reason when there is no file to open.
    EXPECT_FALSE(DecodePcm(std::string(TIPTOE_FIXTURES) + "/audio/no-such.wav", s, why));
    EXPECT_EQ(why, "cannot be read");
}

}  // namespace
