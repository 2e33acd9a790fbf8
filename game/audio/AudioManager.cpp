/*
 * Holds three switches as fields, in Prefs and, for sounds and music, in the enabled state of an
 * audio source. Init carries the stored values into the fields and sources. The Switch methods go
 * the other way: they flip the field through its setter, which fires the reaction, then store it
 * and, where there is a source, update that too. Playback is gated by the source's enabled state
 * for sounds and by the field for vibration.
 */
#include "game/audio/AudioManager.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "game/core/PlayerSettings.h"

namespace game {

TIPTOE_COMPONENT(AudioManager);
TIPTOE_METHOD(AudioManager, SwitchSound);
TIPTOE_METHOD(AudioManager, SwitchMusic);
TIPTOE_METHOD(AudioManager, SwitchVibration);

namespace {
constexpr const char* kSounds = "isSoundsOn";
constexpr const char* kMusic = "isMusicOn";
constexpr const char* kVibration = "isVibrationOn";

void Enable(engine::AudioSource* source, bool on) {
    if (source) source->SetEnabled(on);
}
}  // namespace

void AudioManager::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("buttonClip", buttonClip);
    v("isSoundsOn", isSoundsOn);
    v("isMusicOn", isMusicOn);
    v("isVibrationOn", isVibrationOn);
    v("audioSourceSounds", audioSourceSounds);
    v("audioSourceMusic", audioSourceMusic);
    v("switchSoundEvent", switchSoundEvent);
    v("onSoundOn", onSoundOn);
    v("onSoundOff", onSoundOff);
    v("onMusicOn", onMusicOn);
    v("onMusicOff", onMusicOff);
    v("onVibrationOn", onVibrationOn);
    v("onVibrationOff", onVibrationOff);
}

void AudioManager::Awake() {
    if (engine::Scene* scene = GetScene()) scene->DontDestroyOnLoad(GetSceneObject());
    Init();
}

void AudioManager::Start() {
    Init();
}

void AudioManager::SetIsSoundOn(bool value) {
    // The field changes before the reaction fires, so a handler that calls IsSoundOn sees the new
    // value.
    isSoundsOn = value;
    (value ? onSoundOn : onSoundOff).Invoke();
}

void AudioManager::SetIsMusicOn(bool value) {
    isMusicOn = value;
    (value ? onMusicOn : onMusicOff).Invoke();
}

void AudioManager::SetIsVibrationOn(bool value) {
    isVibrationOn = value;
    (value ? onVibrationOn : onVibrationOff).Invoke();
}

void AudioManager::Init() {
    engine::Log::Info("Sound params loaded");
    engine::Prefs& prefs = engine::Prefs::Current();
    SetIsSoundOn(prefs.GetInt(kSounds, 1) == 1);
    // Replaces the field's initial value: with nothing stored, vibration comes on although the
    // field starts false.
    SetIsVibrationOn(prefs.GetInt(kVibration, 1) == 1);
    SetIsMusicOn(prefs.GetInt(kMusic, 1) == 1);
    // The sources follow after all the reactions, so a handler run by the setters above still
    // finds them in their earlier state.
    Enable(audioSourceSounds.Get(), isSoundsOn);
    Enable(audioSourceMusic.Get(), isMusicOn);
}

void AudioManager::SwitchSound() {
    SetIsSoundOn(!isSoundsOn);
    // Reads the field just flipped: starting from on, the setter leaves false, 0 is stored and the
    // source is disabled.
    engine::Prefs::Current().SetInt(kSounds, isSoundsOn ? 1 : 0);
    Enable(audioSourceSounds.Get(), isSoundsOn);
}

void AudioManager::SwitchMusic() {
    SetIsMusicOn(!isMusicOn);
    engine::Prefs::Current().SetInt(kMusic, isMusicOn ? 1 : 0);
    Enable(audioSourceMusic.Get(), isMusicOn);
    switchSoundEvent.Invoke();
}

void AudioManager::SwitchVibration() {
    SetIsVibrationOn(!isVibrationOn);
    engine::Prefs::Current().SetInt(kVibration, isVibrationOn ? 1 : 0);
}

void AudioManager::PlaySound(const std::shared_ptr<engine::AudioClip>& clip) {
    engine::AudioSource* source = audioSourceSounds.Get();
    // A sound asked for while the source is disabled is dropped, not queued for later.
    if (!source || !clip || !source->IsEnabled()) return;
    source->PlayOneShot(clip, 1);
}

void AudioManager::PlaySound(const MarloAudioClip* marloClip) {
    engine::AudioSource* source = audioSourceSounds.Get();
    // The pointer is tested first because the last condition reads through it.
    if (!marloClip || !source || !source->IsEnabled() || !marloClip->clip) return;
    source->PlayOneShot(marloClip->clip, marloClip->volume);
}

void AudioManager::PlayVibration(engine::HapticType hapticType) {
    if (!isVibrationOn) return;
    PlayerSettings* settings = PlayerSettings::Current();
    // Without player settings the strength is full; otherwise a percentage becomes a fraction, so
    // 40 plays at 0.4.
    const int percent = settings ? settings->HapticsStrength() : 100;
    engine::Haptics::Play(hapticType, static_cast<float>(percent) / 100.f);
}

}  // namespace game
