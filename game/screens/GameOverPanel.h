#pragma once

#include <memory>

#include "engine/core/Component.h"

namespace engine {
class AudioClip;
}

namespace game {

// The screen after a lost run; its retry button starts the same level again.
class GameOverPanel : public engine::Behaviour {
public:
    std::shared_ptr<engine::AudioClip> gameOverSound;

    void Activate();

    void Reflect(engine::FieldVisitor& v) override;
};

}  // namespace game
