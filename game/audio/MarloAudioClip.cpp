/*
 * Exposes the volume and the clip to the reflection visitor.
 */
#include "game/audio/MarloAudioClip.h"

#include "engine/audio/AudioClip.h"

namespace game {

void MarloAudioClip::Reflect(engine::FieldVisitor& v) {
    v("volume", volume);
    v("clip", clip);
}

}  // namespace game
