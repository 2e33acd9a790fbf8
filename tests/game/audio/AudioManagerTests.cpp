/*
 * Runs the audio manager in a real runtime and checks its three switches, the reactions they fire,
 * what reaches the prefs file and what is played. SetUp makes a fresh directory for each test,
 * while Launch can be called repeatedly to act as a restart over the same data. Reactions are
 * recorded by address in firing order, and sounds are counted through the audio system's play
 * count and log.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Haptics.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "game/audio/AudioManager.h"
#include "tests/support/Frame.h"
#include "tests/support/WavFile.h"

using namespace engine;
using namespace game;
namespace fs = std::filesystem;

// The session bus library SDL opens keeps one buffer for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer calls this hook by its name and ignores leaks whose stack passes through a
    // module matching the pattern. Other leaks are still reported.
    return "leak:libdbus-1.so";
}

namespace {

// A game with an audio manager, its two sources and a settings file that outlives the run.
class AudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so tests never share settings, and the directory is
        // wiped first so that a previous run's prefs cannot decide the switches.
        root_ = ::testing::TempDir() + "/game_audio_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root_);
        fs::create_directories(root_ + "/assets/Sounds");
        fs::create_directories(root_ + "/data");
        testsupport::WriteWav(root_ + "/assets/Sounds/Click.wav", 1);
    }
    // Starts a run: presets are stored before the manager wakes.
    void Launch(std::initializer_list<std::pair<const char*, int>> stored = {}) {
        manager_ = nullptr;
        // The old runtime is destroyed before the new one is built. Assigning over it directly
        // would construct the second while the first was still alive on the same data directory.
        runtime_.reset();
        runtime_ = std::make_unique<Runtime>(
            RuntimeOptions{.assetsDir = root_ + "/assets", .dataDir = root_ + "/data"});
        for (auto [key, value] : stored) runtime_->GetPrefs().SetInt(key, value);
        // Built detached so that sources and listeners are in place before the scene adopts the
        // object. The manager fires its reactions while waking and starting, and listeners added
        // later would miss the first round.
        auto object = SceneObject::CreateDetached("Audio");
        auto sounds = SceneObject::CreateDetached("Sounds");
        auto music = SceneObject::CreateDetached("Music");
        sounds_ = sounds->AddComponent<AudioSource>();
        music_ = music->AddComponent<AudioSource>();
        manager_ = object->AddComponent<AudioManager>();
        manager_->audioSourceSounds = sounds_;
        manager_->audioSourceMusic = music_;
        for (auto* r : {&manager_->onSoundOn, &manager_->onSoundOff, &manager_->onMusicOn,
                        &manager_->onMusicOff, &manager_->onVibrationOn, &manager_->onVibrationOff})
            r->AddListener({[this, r] { fired_.push_back(r); }});
        manager_->switchSoundEvent.AddListener({[this] { ++musicSwitchEvents_; }});
        // Ownership moves to the parent, but the objects stay where they are, so the raw source
        // pointers kept above remain valid until the runtime is reset.
        object->AdoptChild(std::move(sounds));
        object->AdoptChild(std::move(music));
        std::vector<std::unique_ptr<SceneObject>> roots;
        roots.push_back(std::move(object));
        runtime_->GetScene().AdoptRoots(std::move(roots));
        runtime_->Step(kDt);
    }
    std::shared_ptr<AudioClip> Click() { return Resources::Load<AudioClip>("Sounds/Click"); }
    int Played() { return runtime_->Get<AudioSystem>().PlayCount(); }
    // Returns -1 for a key that was never written, which keeps "not stored" apart from a stored 0.
    int Stored(const char* key) { return runtime_->GetPrefs().GetInt(key, -1); }

    std::string root_;
    std::unique_ptr<Runtime> runtime_;
    AudioManager* manager_ = nullptr;
    AudioSource* sounds_ = nullptr;
    AudioSource* music_ = nullptr;
    // Not cleared by Launch, so entries pile up across runs. A test that wants only its own
    // reactions clears it first.
    std::vector<Reaction*> fired_;
    int musicSwitchEvents_ = 0;
};
}  // namespace

TEST_F(AudioManagerTest, AnEmptyStoreTurnsEverythingOnAndTheTogglesHearItTwice) {
    LogCapture log;
    Launch();
    EXPECT_TRUE(manager_->IsSoundOn());
    EXPECT_TRUE(manager_->IsMusicOn());
    EXPECT_TRUE(manager_->IsVibrationOn());
    EXPECT_TRUE(sounds_->IsEnabled());
    EXPECT_TRUE(music_->IsEnabled());
    EXPECT_EQ(log.Count("Sound params loaded"), 2);  // when created and when started
    // Each load fires sound, vibration, then music. Loading twice gives six entries in that order.
    const std::vector<Reaction*> once = {&manager_->onSoundOn, &manager_->onVibrationOn,
                                         &manager_->onMusicOn};
    std::vector<Reaction*> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(fired_, twice);
    EXPECT_EQ(AudioManager::Instance(), manager_);
}

// Only a stored 1 counts as on.
TEST_F(AudioManagerTest, StoredSwitchesAreReadAtLaunch) {
    struct Case {
        int sounds, music, vibration;
    };
    // Values such as 2, 7 and -1 tell "equals 1" from "is not zero": in the first case music is
    // on, while a vibration of 2 is off. All three keys are rewritten each round, so nothing
    // carries over.
    for (Case k : {Case{0, 1, 2}, {2, 0, 1}, {1, 2, 0}, {-1, 1, 7}}) {
        SCOPED_TRACE(std::to_string(k.sounds) + " " + std::to_string(k.music) + " " +
                     std::to_string(k.vibration));
        Launch({{"isSoundsOn", k.sounds}, {"isMusicOn", k.music}, {"isVibrationOn", k.vibration}});
        EXPECT_EQ(manager_->IsSoundOn(), k.sounds == 1);
        EXPECT_EQ(manager_->IsMusicOn(), k.music == 1);
        EXPECT_EQ(manager_->IsVibrationOn(), k.vibration == 1);
        EXPECT_EQ(sounds_->IsEnabled(), k.sounds == 1);
        EXPECT_EQ(music_->IsEnabled(), k.music == 1);
    }
}

TEST_F(AudioManagerTest, SwitchesAreStoredAtOnceAndSurviveARestart) {
    Launch();
    manager_->SwitchSound();
    manager_->SwitchVibration();
    EXPECT_EQ(Stored("isSoundsOn"), 0);
    EXPECT_EQ(Stored("isVibrationOn"), 0);
    EXPECT_EQ(Stored("isMusicOn"), -1);  // never switched: nothing written
    EXPECT_FALSE(sounds_->IsEnabled());

    // A second look at the file, as another run would see it.
    {
        // Opened while the game is still running, so reading 0 here shows the switch reached the
        // disk without waiting for shutdown.
        Prefs file(root_ + "/data");
        EXPECT_EQ(file.GetInt("isSoundsOn", -1), 0);
        EXPECT_EQ(file.GetInt("isVibrationOn", -1), 0);
    }
    // No presets this time: sound and vibration come from the file, and music, which has no key,
    // falls back to on.
    Launch();
    EXPECT_FALSE(manager_->IsSoundOn());
    EXPECT_FALSE(manager_->IsVibrationOn());
    EXPECT_TRUE(manager_->IsMusicOn());
    manager_->SwitchSound();
    EXPECT_EQ(Stored("isSoundsOn"), 1);
    EXPECT_TRUE(sounds_->IsEnabled());
}

TEST_F(AudioManagerTest, OnlyTheMusicSwitchFiresTheSwitchEvent) {
    Launch();
    manager_->SwitchSound();
    manager_->SwitchVibration();
    EXPECT_EQ(musicSwitchEvents_, 0);
    // Drops the reactions of the launch and of the two switches above, leaving only what the music
    // switch fires.
    fired_.clear();
    manager_->SwitchMusic();
    EXPECT_EQ(musicSwitchEvents_, 1);
    EXPECT_EQ(fired_, std::vector<Reaction*>{&manager_->onMusicOff});
    EXPECT_FALSE(music_->IsEnabled());
    EXPECT_EQ(Stored("isMusicOn"), 0);
    // Setting a property fires its reaction even without a change, and stores nothing.
    manager_->SetIsMusicOn(false);
    EXPECT_EQ(fired_.back(), &manager_->onMusicOff);
    EXPECT_EQ(Stored("isMusicOn"), 0);
    EXPECT_FALSE(music_->IsEnabled());
}

TEST_F(AudioManagerTest, SwitchedOffSoundsPlayNothingUntilSwitchedBackOn) {
    Launch();
    auto click = Click();
    ASSERT_TRUE(click);
    const int before = Played();
    manager_->PlaySound(click);
    MarloAudioClip quiet{0.3f, click};
    manager_->PlaySound(quiet);
    // Asserted, not just expected, because the index size - 2 below needs two entries in the log.
    ASSERT_EQ(Played(), before + 2);
    const auto& log = runtime_->Get<AudioSystem>().PlayLog();
    EXPECT_FLOAT_EQ(log[log.size() - 2].volume, 1);
    // 0.3 of 128 steps is 38.4. Played at step 38 it reads back as about 0.297, which is within
    // one step.
    EXPECT_NEAR(log.back().volume, 0.3f, 1.f / 128);  // the mixer has 128 volume steps

    manager_->SwitchSound();
    manager_->PlaySound(click);
    manager_->PlaySound(quiet);
    EXPECT_EQ(Played(), before + 2);

    manager_->SwitchSound();
    manager_->PlaySound(click);
    // Three and not five: the two sounds asked for while switched off were dropped, not held back
    // for later.
    EXPECT_EQ(Played(), before + 3);
}

TEST_F(AudioManagerTest, MissingClipsRecordsAndSourcesPlayNothing) {
    Launch();
    const int before = Played();
    manager_->PlaySound(std::shared_ptr<AudioClip>());
    // The cast selects the overload that takes a pointer to a clip record; the next line covers a
    // record with no clip in it.
    manager_->PlaySound(static_cast<const MarloAudioClip*>(nullptr));
    manager_->PlaySound(MarloAudioClip{});
    manager_->audioSourceSounds = nullptr;
    manager_->PlaySound(Click());
    manager_->SwitchSound();  // no sounds source: still switches and stores
    EXPECT_EQ(Played(), before);
    EXPECT_FALSE(manager_->IsSoundOn());
    EXPECT_EQ(Stored("isSoundsOn"), 0);
}

TEST_F(AudioManagerTest, VibrationOffSuppressesEveryHaptic) {
    Launch();
    manager_->PlayVibration(HapticType::LightImpact);
    EXPECT_EQ(Haptics::LastPlayed(), HapticType::LightImpact);
    manager_->PlayVibration(HapticType::Success);
    // Haptics are reached through static calls, so the count is compared with this earlier reading
    // and not with a fixed number.
    const int count = Haptics::PlayCount();
    manager_->SwitchVibration();
    // Tries the numeric values 0 to 7 in turn. The last one played must still be the Success from
    // before the switch.
    for (int t = 0; t <= 7; ++t) manager_->PlayVibration(static_cast<HapticType>(t));
    EXPECT_EQ(Haptics::PlayCount(), count);
    EXPECT_EQ(Haptics::LastPlayed(), HapticType::Success);
    manager_->SwitchVibration();
    manager_->PlayVibration(HapticType::HeavyImpact);
    EXPECT_EQ(Haptics::LastPlayed(), HapticType::HeavyImpact);
}

TEST_F(AudioManagerTest, SurvivesASceneUnload) {
    Launch();
    // An ordinary object that must go, which shows that the unload really removed something.
    SceneObject* level = SceneObject::Create("Level");
    Ref<SceneObject> levelRef(level);
    // A Ref tests false once its object is gone, so it can be checked after the unload where a raw
    // pointer could dangle.
    Ref<AudioManager> kept(manager_);
    runtime_->GetScene().UnloadNonPersistent();
    runtime_->Step(kDt);
    EXPECT_FALSE(levelRef);
    ASSERT_TRUE(kept);
    // The sounds source is a child of the manager's object and has to survive along with it.
    EXPECT_TRUE(kept->audioSourceSounds);
    EXPECT_EQ(AudioManager::Instance(), kept.Get());
}
