/*
 * Awake subscribes OnClick to the Button beside it, and the clip is looked up at click time, so a
 * changed buttonClip is heard at once.
 */
#include "game/screens/ButtonSound.h"

#include "engine/core/Reflection.h"
#include "engine/ui/Button.h"
#include "game/audio/AudioManager.h"

namespace game {

TIPTOE_COMPONENT(ButtonSound);

void ButtonSound::Awake() {
    if (auto* button = GetComponent<engine::Button>())
        button->onClickListeners.Add({this, &ButtonSound::OnClick});
}

void ButtonSound::OnClick() {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySound(audio->buttonClip);
}

}  // namespace game
