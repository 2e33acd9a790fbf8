#pragma once

// Condition: a victim is seen (as IsSeeVictim) and stands within a part of the guard's hit
// reach on the ground plane, close enough that the blow will land.

#include "game/guards/IsSeeVictim.h"

namespace game {

class IsCanHit : public IsSeeVictim {
public:
    float hitOnHitDistancePart = 0.5f;

    void Reflect(engine::FieldVisitor& v) override;
    engine::TaskStatus OnUpdate() override;
};

}  // namespace game
