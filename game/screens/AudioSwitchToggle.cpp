/*
 * Links a button's click to one audio setting and polls that setting for display. The click runs
 * Flip, which changes only the audio manager; the next Update reads the state back through IsOn
 * and brings track and knob in line. No copy of the setting is kept here, so a change made
 * elsewhere shows up the same way.
 */
#include "game/screens/AudioSwitchToggle.h"

#include "engine/core/Reaction.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/audio/AudioManager.h"

namespace game {

TIPTOE_COMPONENT(AudioSwitchToggle);
TIPTOE_METHOD(AudioSwitchToggle, Flip);

void AudioSwitchToggle::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("setting", setting);
    v("track", track);
    v("knob", knob);
    v("knobTravel", knobTravel);
    v("onColor", onColor);
    v("offColor", offColor);
}

void AudioSwitchToggle::Awake() {
    if (auto* button = GetComponent<engine::Button>())
        button->onClickListeners.Add({this, &AudioSwitchToggle::Flip});
}

bool AudioSwitchToggle::IsOn() const {
    AudioManager* audio = AudioManager::Instance();
    // Without an audio manager the switch reads as off, and Flip does nothing.
    if (!audio) return false;
    switch (setting) {
        case Setting::Sounds:
            return audio->IsSoundOn();
        case Setting::Music:
            return audio->IsMusicOn();
        case Setting::Vibration:
            return audio->IsVibrationOn();
    }
    return false;
}

void AudioSwitchToggle::Flip() {
    AudioManager* audio = AudioManager::Instance();
    if (!audio) return;
    switch (setting) {
        case Setting::Sounds:
            return audio->SwitchSound();
        case Setting::Music:
            return audio->SwitchMusic();
        case Setting::Vibration:
            return audio->SwitchVibration();
    }
}

void AudioSwitchToggle::Update() {
    const bool on = IsOn();
    if (track) track->color = on ? onColor : offColor;
    if (!knob) return;
    // Written only when it moves: placing a knob syncs its rectangle with its parents'.
    const engine::Vector2 at = knob->AnchoredPosition();
    // y is carried over, so only x decides whether the knob moves: with knobTravel 40 it goes to
    // 40 when on, -40 when off.
    const engine::Vector2 goal{on ? knobTravel : -knobTravel, at.y};
    if (at != goal) knob->SetAnchoredPosition(goal);
}

}  // namespace game
