/*
 * Activate plays the panel's own gameOverSound through the audio manager, and does nothing when
 * there is none; the clip is assigned through the reflected field.
 */
#include "game/screens/GameOverPanel.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Reaction.h"
#include "engine/core/Reflection.h"
#include "game/audio/AudioManager.h"

namespace game {

TIPTOE_COMPONENT(GameOverPanel);
TIPTOE_METHOD(GameOverPanel, Activate);

void GameOverPanel::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("gameOverSound", gameOverSound);
}

void GameOverPanel::Activate() {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySound(gameOverSound);
}

}  // namespace game
