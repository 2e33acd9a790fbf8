/*
 * Plays real sound files through SDL_mixer and checks what can be heard, what is refused and what
 * is logged. The fixture writes its sounds into a folder for each test before it starts the
 * Runtime that loads from there. Tests then load clips, play them through an AudioSource or
 * straight through AudioSystem, and read the outcome from the play log, the channel counts or the
 * mixer itself. The haptics tests check remembered calls and computed patterns, since no device is
 * expected to vibrate.
 */
#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Haptics.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"

using namespace engine;
namespace fs = std::filesystem;

// The session bus library SDL opens keeps one buffer for the life of the process; it is not
// ours to free (read only by leak-checking builds).
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer finds this function by its exact name, hence the C linkage and the place
    // outside the anonymous namespace.
    return "leak:libdbus-1.so";
}

namespace {

// A mono 16-bit sine tone; long enough to be still sounding while a test looks at it.
void WriteWav(const std::string& file, float seconds, int rate = 8000) {
    // Three seconds at 8000 samples a second make 24000 samples, or 48000 bytes of data.
    const std::uint32_t samples = static_cast<std::uint32_t>(seconds * rate);
    const std::uint32_t dataBytes = samples * 2;
    std::ofstream out(file, std::ios::binary);
    // Numbers go out in memory order, which is what WAV expects when the machine is little-endian.
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36, plus the samples.
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    // Bytes per second, then bytes per sample frame: one channel of two bytes.
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    // A step of 0.3 radians per sample is about 382 Hz at the default rate, and a peak of 8000
    // stays well inside 16 bits.
    for (std::uint32_t i = 0; i < samples; ++i)
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(i * 0.3))));
}

class Audio : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per test: ctest runs them side by side.
        root_ = ::testing::TempDir() + "/audio_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(root_ + "/Sounds");
        WriteWav(root_ + "/Sounds/Beep.wav", 3);
        std::ofstream(root_ + "/Sounds/Broken.wav") << "RIFF not really a sound";
        // The folder may be left from an earlier run, and copy_file would throw on an existing
        // target without the overwrite option.
        fs::copy_file(TIPTOE_FIXTURES "/audio/tone.ogg", root_ + "/Sounds/Tone.ogg",
                      fs::copy_options::overwrite_existing);
        // Started last, when the sounds it is to load are in place.
        runtime_ = std::make_unique<Runtime>(RuntimeOptions{.assetsDir = root_});
    }
    AudioSystem& System() { return runtime_->Get<AudioSystem>(); }
    // The clip is assigned after the source has woken on an active object, so nothing starts by
    // itself. Tests that count plays rely on this.
    AudioSource* MakeSource(std::shared_ptr<AudioClip> clip = nullptr) {
        auto* source = SceneObject::Create("Speaker")->AddComponent<AudioSource>();
        source->clip = std::move(clip);
        return source;
    }
    std::string root_;
    // Held by pointer so that a test can end it early and start a Runtime under other conditions.
    std::unique_ptr<Runtime> runtime_;
};

}  // namespace

TEST_F(Audio, OneShotsOverlapOnOneSource) {
    auto beep = Resources::Load<AudioClip>("Sounds/Beep");
    ASSERT_TRUE(beep && beep->HasSamples());
    EXPECT_NEAR(beep->Length(), 3.0f, 0.01f);
    ASSERT_TRUE(System().IsOpen());

    AudioSource* source = MakeSource();
    source->volume = 0.5f;
    EXPECT_TRUE(source->PlayOneShot(beep, 0.5f));
    EXPECT_TRUE(source->PlayOneShot(beep));
    EXPECT_EQ(System().PlayingChannels(), 2);
    EXPECT_TRUE(source->IsPlaying());
    ASSERT_EQ(System().PlayLog().size(), 2u);
    EXPECT_EQ(System().PlayLog()[0].clip, "Sounds/Beep");
    // The one-shot's own scale multiplies the source's volume: 0.5 * 0.5 = 0.25. The second call
    // gives no scale and stays at 0.5.
    EXPECT_FLOAT_EQ(System().PlayLog()[0].volume, 0.25f);
    EXPECT_FLOAT_EQ(System().PlayLog()[1].volume, 0.5f);

    // Play starts the main sound beside the one-shots and replaces only an earlier Play.
    source->clip = beep;
    source->Play();
    source->Play();
    // Two one-shots and one main sound: the second Play took the place of the first instead of
    // adding a fourth channel.
    EXPECT_EQ(System().PlayingChannels(), 3);
    // Stop ends the one-shots as well as the main sound.
    source->Stop();
    EXPECT_EQ(System().PlayingChannels(), 0);
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(Audio, ChannelsGrowWhileAllAreBusyUpToACap) {
    auto beep = Resources::Load<AudioClip>("Sounds/Beep");
    AudioSource* source = MakeSource();
    int started = 0;
    // Five requests more than the cap: the surplus ones must return false instead of cutting off a
    // sound that is playing.
    for (int i = 0; i < AudioSystem::kMaxChannels + 5; ++i)
        started += source->PlayOneShot(beep) ? 1 : 0;
    EXPECT_EQ(started, AudioSystem::kMaxChannels);
    EXPECT_EQ(System().ChannelCount(), AudioSystem::kMaxChannels);
    EXPECT_EQ(System().PlayingChannels(), AudioSystem::kMaxChannels);
    // Refused requests are not counted as plays.
    EXPECT_EQ(System().PlayCount(), AudioSystem::kMaxChannels);
}

TEST_F(Audio, ASourceThatIsOffPlaysNothing) {
    auto beep = Resources::Load<AudioClip>("Sounds/Beep");
    AudioSource* disabled = MakeSource(beep);
    disabled->SetEnabled(false);
    AudioSource* inactive = MakeSource(beep);
    inactive->GetSceneObject()->SetActive(false);
    // A disabled component and an inactive object must refuse alike, both for one-shots and for
    // Play.
    for (AudioSource* source : {disabled, inactive}) {
        EXPECT_FALSE(source->PlayOneShot(beep));
        source->Play();
        EXPECT_FALSE(source->IsPlaying());
    }
    EXPECT_EQ(System().PlayCount(), 0);
    EXPECT_EQ(System().PlayingChannels(), 0);
    // This source is on, so the null clip alone is the reason for the refusal.
    EXPECT_FALSE(MakeSource()->PlayOneShot(nullptr));
}

// How a music source is switched off and on: disabling stops it, enabling starts it again.
TEST_F(Audio, SwitchingASourceStopsAndRestartsIt) {
    auto beep = Resources::Load<AudioClip>("Sounds/Beep");
    auto* object = SceneObject::Create("Music");
    // Switched off before the source is added, so that clip and loop are set by the time it first
    // wakes.
    object->SetActive(false);
    auto* source = object->AddComponent<AudioSource>();
    source->clip = beep;
    source->loop = true;
    object->SetActive(true);  // playOnAwake
    EXPECT_TRUE(source->IsPlaying());
    ASSERT_EQ(System().PlayLog().size(), 1u);
    EXPECT_TRUE(System().PlayLog()[0].loop);
    source->SetEnabled(false);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(System().PlayingChannels(), 0);
    source->SetEnabled(true);
    EXPECT_TRUE(source->IsPlaying());
    // Muting silences what already plays; unmuting brings back the source's volume.
    auto playingVolumes = [&] {
        std::vector<int> volumes;
        // A volume of -1 asks the mixer for the current value without changing it.
        for (int i = 0; i < System().ChannelCount(); ++i)
            if (Mix_Playing(i)) volumes.push_back(Mix_Volume(i, -1));
        return volumes;
    };
    source->SetMute(true);
    // One entry of 0 means the channel is still playing, only silently; a stopped sound would give
    // an empty list.
    EXPECT_EQ(playingVolumes(), std::vector<int>{0});
    // Set while muted, so the new volume must be kept and show up only after unmuting: 128 / 4 =
    // 32.
    source->SetVolume(0.25f);
    source->SetMute(false);
    EXPECT_EQ(playingVolumes(), std::vector<int>{MIX_MAX_VOLUME / 4});
    object->SetActive(false);
    EXPECT_EQ(System().PlayingChannels(), 0);
}

// A source set up in a template: its fields and the clip named by reference.
TEST_F(Audio, TemplateConfiguresASource) {
    std::ofstream(root_ + "/Speaker.json") << R"({"name": "Speaker", "components": [
        {"type": "AudioSource", "clip": "@Sounds/Beep", "volume": 0.5, "loop": true,
         "playOnAwake": true, "mute": false}]})";
    auto* original = Resources::Load<AudioSource>("Speaker");
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(System().PlayCount(), 0);  // a template's copy never wakes
    // The copy wakes with its fields already filled in, so playOnAwake finds the clip and starts
    // it without a call to Play.
    AudioSource* source = Instantiate(original);
    ASSERT_TRUE(source->clip);
    EXPECT_EQ(source->clip->Path(), "Sounds/Beep");
    EXPECT_TRUE(source->IsPlaying());
    ASSERT_EQ(System().PlayLog().size(), 1u);
    EXPECT_FLOAT_EQ(System().PlayLog()[0].volume, 0.5f);
    EXPECT_TRUE(System().PlayLog()[0].loop);
}

TEST_F(Audio, MusicLoopsUntilStopped) {
    AudioSystem& audio = System();
    EXPECT_TRUE(audio.PlayMusic("Sounds/Tone"));
    EXPECT_TRUE(audio.IsMusicPlaying());
    ASSERT_FALSE(audio.PlayLog().empty());
    EXPECT_TRUE(audio.PlayLog().back().music);
    EXPECT_EQ(audio.PlayLog().back().clip, "Sounds/Tone");
    audio.SetMusicVolume(0.5f);
    // Read back from the mixer, whose full volume is 128, so half is 64.
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);
    audio.StopMusic();
    EXPECT_FALSE(audio.IsMusicPlaying());

    auto tone = Resources::Load<AudioClip>("Sounds/Tone");  // an OGG clip as an effect
    ASSERT_TRUE(tone && tone->HasSamples());
    EXPECT_NEAR(tone->Length(), 0.5f, 0.01f);
    // Music can also be started from a loaded clip. It has to be running here for the last check
    // of this test.
    EXPECT_TRUE(audio.PlayMusic(*tone));

    LogCapture log;
    // A missing file and a path that leads out of the assets folder are both refused, with one
    // error each.
    EXPECT_FALSE(audio.PlayMusic("Sounds/Nothing"));
    EXPECT_FALSE(audio.PlayMusic("../outside"));
    EXPECT_EQ(log.Errors().size(), 2u);
    EXPECT_TRUE(audio.IsMusicPlaying());  // a failed request leaves the music playing
}

TEST_F(Audio, BrokenSoundFileIsOneErrorNamingIt) {
    LogCapture log;
    EXPECT_EQ(Resources::Load<AudioClip>("Sounds/Broken"), nullptr);
    ASSERT_EQ(log.Errors().size(), 1u);
    // The message has to begin its complaint with the full path of the file, so that the culprit
    // can be found.
    EXPECT_NE(log.Errors()[0].find(root_ + "/Sounds/Broken.wav: "), std::string::npos)
        << log.Errors()[0];
    EXPECT_EQ(Resources::Load<AudioClip>("Sounds/Absent"), nullptr);  // missing: none, no error
    EXPECT_EQ(log.Errors().size(), 1u);

    // A WAV header over samples that are not there: found out when the samples are decoded,
    // once, and the clip plays nothing.
    const char hollowBytes[] = "RIFF\x04\0\0\0WAVEjunk that is no format";
    // The length is passed explicitly because the bytes contain zeros, which would end a C string
    // early; the - 1 drops the literal's own terminator.
    std::ofstream(root_ + "/Sounds/Hollow.wav").write(hollowBytes, sizeof hollowBytes - 1);
    auto hollow = Resources::Load<AudioClip>("Sounds/Hollow");
    ASSERT_NE(hollow, nullptr);
    // Still the one error from before: loading a clip does not look into its samples.
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_FALSE(System().Play(*hollow, 1, false));
    EXPECT_FALSE(hollow->HasSamples());
    // Play reported the failed decode, and asking HasSamples afterwards added no further error.
    ASSERT_EQ(log.Errors().size(), 2u);
    EXPECT_NE(log.Errors()[1].find(root_ + "/Sounds/Hollow.wav: sound data: "), std::string::npos)
        << log.Errors()[1];
}

// Samples wait for the frames after the first: one clip is decoded a frame, and a clip played
// before its turn is decoded then.
TEST_F(Audio, ClipsDecodeOneAFrameAfterTheFirstFrame) {
    WriteWav(root_ + "/Sounds/Second.wav", 0.5f);
    auto beep = Resources::Load<AudioClip>("Sounds/Beep");
    auto second = Resources::Load<AudioClip>("Sounds/Second");
    auto tone = Resources::Load<AudioClip>("Sounds/Tone");
    ASSERT_TRUE(beep && second && tone);
    // Loading only queues the clips, in the order beep, second, tone.
    EXPECT_EQ(System().DecodesWaiting(), 3u);
    runtime_->Step(1 / 60.f);
    EXPECT_FALSE(beep->IsDecoded() || second->IsDecoded() || tone->IsDecoded());
    // Playing forces the decode at once, ahead of the two clips queued earlier.
    EXPECT_TRUE(System().Play(*tone, 1, false));  // its own turn comes later
    EXPECT_TRUE(tone->IsDecoded());
    runtime_->Step(1 / 60.f);
    EXPECT_TRUE(beep->IsDecoded());
    EXPECT_FALSE(second->IsDecoded());
    runtime_->Step(1 / 60.f);
    EXPECT_TRUE(second->IsDecoded() && second->HasSamples());
    // Two frames were enough for three clips, since the one decoded by Play no longer takes a
    // turn.
    EXPECT_EQ(System().DecodesWaiting(), 0u);
    EXPECT_NEAR(second->Length(), 0.5f, 0.01f);
}

TEST_F(Audio, WithoutASoundDeviceNothingPlaysAndNothingBreaks) {
    // The fixture's Runtime has to end first, so that the next one opens audio anew under the
    // changed driver name.
    runtime_.reset();
    const char* before = std::getenv("SDL_AUDIODRIVER");
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        // The inner scope ends this Runtime before the driver variable is set back.
        LogCapture log;
        Runtime rt({.assetsDir = root_});
        auto beep = Resources::Load<AudioClip>("Sounds/Beep");
        ASSERT_NE(beep, nullptr);
        EXPECT_FALSE(beep->HasSamples());
        AudioSource* source = MakeSource(beep);
        EXPECT_FALSE(source->PlayOneShot(beep));
        source->Play();
        EXPECT_FALSE(source->IsPlaying());
        EXPECT_FALSE(rt.Get<AudioSystem>().PlayMusic("Sounds/Tone"));
        EXPECT_EQ(rt.Get<AudioSystem>().PlayCount(), 0);
        // All the refused plays together add nothing to the one error about the device.
        EXPECT_EQ(log.Errors().size(), 1u);  // said once
        rt.Step(0.02f);
    }
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
}

TEST_F(Audio, HapticsRememberWhatWasPlayed) {
    EXPECT_FALSE(Haptics::LastPlayed().has_value());
    Haptics::Play(HapticType::LightImpact);
    Haptics::Play(HapticType::HeavyImpact);
    EXPECT_EQ(Haptics::LastPlayed(), HapticType::HeavyImpact);
    EXPECT_EQ(Haptics::PlayCount(), 2);
    EXPECT_EQ(Haptics::LastDeviceCount(), 0);  // nothing here vibrates
    // None is remembered as the last call like any other type, although its pattern lasts 0
    // milliseconds.
    Haptics::Play(HapticType::None);
    EXPECT_EQ(Haptics::LastPlayed(), HapticType::None);

    // Impacts grow in strength and length; None is silent.
    const auto light = Haptics::PatternOf(HapticType::LightImpact);
    const auto medium = Haptics::PatternOf(HapticType::MediumImpact);
    const auto heavy = Haptics::PatternOf(HapticType::HeavyImpact);
    EXPECT_LT(light.low, medium.low);
    EXPECT_LT(medium.low, heavy.low);
    EXPECT_LT(light.milliseconds, medium.milliseconds);
    EXPECT_LT(medium.milliseconds, heavy.milliseconds);
    EXPECT_EQ(Haptics::PatternOf(HapticType::None).milliseconds, 0);

    // The memory is shared by the whole process, and starting a Runtime clears it, so one test's
    // calls do not show up in the next.
    Runtime next;
    EXPECT_FALSE(Haptics::LastPlayed().has_value());
}

TEST_F(Audio, SoundsPauseWithTheGameAndResumeWhereTheyWere) {
    auto beep = Resources::Load<AudioClip>("Sounds/Beep");
    AudioSystem& audio = System();
    const AudioSystem::Voice voice = audio.Play(*beep, 1, false);
    ASSERT_TRUE(voice);
    ASSERT_TRUE(audio.IsOpen());
    EXPECT_TRUE(audio.PlayMusic("Sounds/Tone"));
    runtime_->SetFocus(false);
    EXPECT_TRUE(audio.IsPausedWithGame());
    // Asked of the mixer directly: losing focus must pause the effect channel and the music, not
    // merely set a flag.
    EXPECT_EQ(Mix_Paused(voice.channel), 1);
    EXPECT_EQ(Mix_PausedMusic(), 1);
    runtime_->SetFocus(true);
    EXPECT_FALSE(audio.IsPausedWithGame());
    EXPECT_EQ(Mix_Paused(voice.channel), 0);
    EXPECT_EQ(Mix_PausedMusic(), 0);
    // The same voice is still valid, so the sound was resumed and not started again.
    EXPECT_TRUE(audio.IsPlaying(voice));
}

TEST(Haptics, StrengthScalesAPatternWithinTheMotorsRange) {
    const Haptics::Pattern medium = Haptics::PatternOf(HapticType::MediumImpact);  // 0.5, 0.6, 60
    struct Case {
        float strength;
        Haptics::Pattern expected;
    };
    // Strength multiplies both motors, each capped at 1: at 1.5 they get 0.75 and 0.9, and at 2
    // the high one stops at 1 instead of 1.2. The length grows only above 1 (60 * 1.5 = 90) and
    // not beyond double, so 9 gives the same 120 as 2. Below 1 it stays at 60, even at 0.
    for (const Case& c :
         {Case{1, {0.5f, 0.6f, 60}}, Case{0.5f, {0.25f, 0.3f, 60}}, Case{1.5f, {0.75f, 0.9f, 90}},
          Case{2, {1, 1, 120}}, Case{9, {1, 1, 120}}, Case{0, {0, 0, 60}}}) {
        const Haptics::Pattern p = Haptics::Scaled(medium, c.strength);
        EXPECT_FLOAT_EQ(p.low, c.expected.low) << c.strength;
        EXPECT_FLOAT_EQ(p.high, c.expected.high) << c.strength;
        EXPECT_EQ(p.milliseconds, c.expected.milliseconds) << c.strength;
    }
    Runtime rt;
    Haptics::Play(HapticType::Success, 0.5f);
    EXPECT_FLOAT_EQ(Haptics::LastStrength(), 0.5f);
}
