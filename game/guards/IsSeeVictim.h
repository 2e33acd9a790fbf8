#pragma once

// Condition: the guard sees a victim, or still remembers one it saw less than `loseDelay`
// seconds ago. Writes the victim it picks into `victim` (the tree's "Victim").

#include "engine/bt/Task.h"
#include "game/guards/SharedVariables.h"

namespace game {

class Holder;

class IsSeeVictim : public engine::Conditional {
public:
    enum class VictimHoldType { hold = 0, notHold = 1, anyway = 2 };

    SharedCharacter victim;
    SharedCharacterAI characterAI;
    Character::ControlType controlType = Character::ControlType::player;
    VictimHoldType holdType = VictimHoldType::hold;
    engine::SharedFloat loseDelay = 2.f;

    void Reflect(engine::FieldVisitor& v) override;
    engine::TaskStatus OnUpdate() override;

    // Whether a character with this holder may be a victim, by `holdType`.
    bool CheckHoldType(const Holder* holder) const;
    // Seconds left to remember a victim out of sight; -1 once it has been dropped.
    float LoseTimer() const { return loseTimer; }

protected:
    float loseTimer = 0;
};

}  // namespace game

TIPTOE_ENUM(game::IsSeeVictim::VictimHoldType, {"hold", 0}, {"notHold", 1}, {"anyway", 2})
