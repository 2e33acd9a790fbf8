/*
 * Follows the shared character to its holder and asks whether that is holding; a missing character
 * or holder counts as carrying nothing and gives Failure.
 */
#include "game/guards/IsCharacterHold.h"

#include "game/player/Holder.h"

namespace game {

void IsCharacterHold::Reflect(engine::FieldVisitor& v) {
    Conditional::Reflect(v);
    v("character", character);
}

engine::TaskStatus IsCharacterHold::OnUpdate() {
    Character* c = character.GetValue().Get();
    Holder* holder = c ? c->GetHolder() : nullptr;
    return holder && holder->IsHolding() ? engine::TaskStatus::Success
                                         : engine::TaskStatus::Failure;
}

TIPTOE_TASK(IsCharacterHold);

}  // namespace game
