#include "game/guards/IsNeedToReturnObject.h"

#include "game/guards/GuardTaskUtils.h"
#include "game/player/Holder.h"

namespace game {

void IsNeedToReturnObject::Reflect(engine::FieldVisitor& v) {
    Conditional::Reflect(v);
    v("holdableObject", holdableObject);
    v("characterAI", characterAI);
}

engine::TaskStatus IsNeedToReturnObject::OnUpdate() {
    HoldableObject* object = holdableObject.GetValue().Get();
    if (!object) return engine::TaskStatus::Failure;
    // Lying somewhere: it has to be carried back.
    if (!object->IsHolding()) return engine::TaskStatus::Success;
    // Held: only worth going on while it is this guard that carries it.
    CharacterAI* ai = guard_tasks::GuardOf(*this, characterAI);
    Character* guard = ai ? ai->GetCharacter() : nullptr;
    Holder* holder = guard ? guard->GetHolder() : nullptr;
    return holder && holder->HoldingObject() == object ? engine::TaskStatus::Success
                                                       : engine::TaskStatus::Failure;
}

TIPTOE_TASK(IsNeedToReturnObject);

}  // namespace game
