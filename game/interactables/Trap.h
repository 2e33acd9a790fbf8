#pragma once

// A trigger volume that knocks down a character walking into it (optionally making it fall
// flat), turns itself along the victim's direction of travel and, by default, works once.
// Only a Character on the entering collider's own object counts, never one on a parent.

#include "engine/core/Component.h"
#include "engine/core/Reaction.h"

namespace game {

class Trap : public engine::Behaviour {
public:
    engine::Reaction onCatch;  // after a catch
    int layerMask = 0;         // bit n = layer n
    bool isCharacterFall = true;
    bool rotateTowardsMovement = true;
    bool disactivateAfterWork = true;

    void Reflect(engine::FieldVisitor& v) override;
    // Reacts whether or not the component is still enabled, as the engine delivers it.
    void OnTriggerEnter(engine::Collider* other) override;
    std::uint32_t TriggerLayers() const override { return ~0u; }
};

}  // namespace game
