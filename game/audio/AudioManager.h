#pragma once

// The one place through which the game plays sound effects and vibrations, and the keeper of
// the player's three switches (sounds, music, vibration). The switches are read from the
// stored settings at launch and written back at once by every switch; nothing else writes
// them. Sounds are silenced by disabling the sounds source (PlaySound then refuses it), music
// by disabling the music source. The manager's object survives scene loads.

#include <memory>

#include "engine/audio/Haptics.h"
#include "engine/core/Reaction.h"
#include "engine/core/Ref.h"
#include "game/audio/MarloAudioClip.h"
#include "game/core/Singleton.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace game {

class AudioManager : public Singleton<AudioManager> {
public:
    // Setting stores the value and fires the matching on or off reaction, every time (also
    // when it does not change); it neither persists nor touches the audio sources.
    bool IsSoundOn() const { return isSoundsOn; }
    void SetIsSoundOn(bool value);
    bool IsMusicOn() const { return isMusicOn; }
    void SetIsMusicOn(bool value);
    bool IsVibrationOn() const { return isVibrationOn; }
    void SetIsVibrationOn(bool value);

    // Reads the stored switches (each on when stored as 1, default 1) and switches the
    // sources to match.
    void Init();
    // Flip a switch and store it at once.
    void SwitchSound();
    void SwitchMusic();
    void SwitchVibration();

    // Once on the sounds source, over whatever it plays, if the source exists and is enabled.
    void PlaySound(const std::shared_ptr<engine::AudioClip>& clip);
    void PlaySound(const MarloAudioClip* marloClip);
    void PlaySound(const MarloAudioClip& marloClip) { PlaySound(&marloClip); }
    // Only while vibration is on, at the player's vibration strength.
    void PlayVibration(engine::HapticType hapticType);

    void Reflect(engine::FieldVisitor& v) override;
    // Keeps the object across scene loads, then Init.
    void Awake() override;
    // Init again (so the toggle visuals hear the switches once the scene has started).
    void Start() override;

    std::shared_ptr<engine::AudioClip> buttonClip;
    bool isSoundsOn = true;
    bool isMusicOn = true;
    bool isVibrationOn = false;
    engine::Ref<engine::AudioSource> audioSourceSounds;
    engine::Ref<engine::AudioSource> audioSourceMusic;
    engine::Reaction switchSoundEvent;
    engine::Reaction onSoundOn;
    engine::Reaction onSoundOff;
    engine::Reaction onMusicOn;
    engine::Reaction onMusicOff;
    engine::Reaction onVibrationOn;
    engine::Reaction onVibrationOff;
};

}  // namespace game
