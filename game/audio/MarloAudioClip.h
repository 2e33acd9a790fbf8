#pragma once

// A sound effect together with the volume it is played at, for the fields of components that
// play sounds through the audio manager.

#include <memory>

#include "engine/core/Reflection.h"

namespace engine {
class AudioClip;
}

namespace game {

struct MarloAudioClip {
    float volume = 1;
    std::shared_ptr<engine::AudioClip> clip;
    void Reflect(engine::FieldVisitor& v);
};

}  // namespace game
