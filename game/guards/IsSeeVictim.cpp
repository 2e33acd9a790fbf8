/*
 * Each update first looks for a fitting character among those the guard sees, then lets a
 * countdown decide whether the stored victim still counts. A sighting refills the countdown, so
 * only time out of sight uses it up.
 */
#include "game/guards/IsSeeVictim.h"

#include "engine/core/Time.h"
#include "game/guards/GuardTaskUtils.h"
#include "game/player/Holder.h"

namespace game {

void IsSeeVictim::Reflect(engine::FieldVisitor& v) {
    Conditional::Reflect(v);
    v("victim", victim);
    v("characterAI", characterAI);
    v("controlType", controlType);
    v("holdType", holdType);
    v("loseDelay", loseDelay);
}

bool IsSeeVictim::CheckHoldType(const Holder* holder) const {
    const HoldableObject* held = holder ? holder->HoldingObject() : nullptr;
    switch (holdType) {
        case VictimHoldType::hold:
            // An object that already stood in its place when the level began is no theft.
            return held && !held->installedOnStart;
        case VictimHoldType::notHold:
            return !held;
        case VictimHoldType::anyway:
            return true;
    }
    return false;
}

engine::TaskStatus IsSeeVictim::OnUpdate() {
    if (CharacterAI* ai = guard_tasks::GuardOf(*this, characterAI)) {
        // The first fitting character in the list wins, even if another one was the victim before.
        for (const engine::Ref<Character>& seen : ai->SeeCharactersList()) {
            Character* c = seen.Get();
            if (!c || !CheckHoldType(c->GetHolder()) || c->GetControlType() != controlType)
                continue;
            victim.SetValue(c);
            loseTimer = loseDelay.GetValue();
            break;
        }
    }
    Character* current = victim.GetValue().Get();
    // The hold type is checked again for a remembered victim: with `hold`, one that puts its
    // object down is dropped at once, whatever time is left.
    if (loseTimer >= 0 && current && CheckHoldType(current->GetHolder())) {
        loseTimer -= engine::Time::DeltaTime();
        return engine::TaskStatus::Success;
    }
    victim.SetValue(nullptr);
    loseTimer = -1;
    return engine::TaskStatus::Failure;
}

TIPTOE_TASK(IsSeeVictim);

}  // namespace game
