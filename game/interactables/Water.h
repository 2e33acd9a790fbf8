#pragma once

// A trigger volume of water: whatever enters on one of its layers makes a splash on the
// water's surface (the effect moved to the entry point, started unless already running), a
// sound, the editor event and "OnWaterEnter" on the event bus. It does not care what entered.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reaction.h"
#include "engine/core/Ref.h"

namespace engine {
class AudioClip;
class ParticleSystem;
}  // namespace engine

namespace game {

class Water : public engine::Behaviour {
public:
    engine::Ref<engine::ParticleSystem> waterEffect;
    engine::Vector3 waterEffectOffset{0, 0, 0};
    int layerMask = 0;  // bit n = layer n
    engine::Reaction onTriggerEnter;
    std::shared_ptr<engine::AudioClip> waterSound;

    void Reflect(engine::FieldVisitor& v) override;
    // Stops the effect.
    void Awake() override;
    void OnTriggerEnter(engine::Collider* other) override;
    std::uint32_t TriggerLayers() const override { return ~0u; }
};

}  // namespace game
