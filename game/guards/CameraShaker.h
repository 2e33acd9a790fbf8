#pragma once

// Shakes the object it sits on (the camera rig) in the horizontal plane; called from scene
// reactions. Every call starts its own shake with its own start and completion events; with
// reduced motion nothing moves and both events come at once.

#include "engine/core/Component.h"
#include "engine/core/Reaction.h"

namespace game {

class CameraShaker : public engine::Behaviour {
public:
    float duration = 1;
    // Applied as (strength, 0, strength): the object never moves vertically.
    float strength = 1;
    int vibrato = 10;
    float randomness = 90;
    bool snapping = false;
    engine::Reaction onStart;
    engine::Reaction onComplete;

    void Shake();

    void Reflect(engine::FieldVisitor& v) override;
};

}  // namespace game
