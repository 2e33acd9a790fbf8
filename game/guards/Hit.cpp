/*
 * Lists the fields of both tasks by name, each after those of the base Action.
 */
#include "game/guards/Hit.h"

namespace game {

void Hit::Reflect(engine::FieldVisitor& v) {
    Action::Reflect(v);
    v("characterAI", characterAI);
}

void PerformHit::Reflect(engine::FieldVisitor& v) {
    Action::Reflect(v);
    v("victim", victim);
    v("characterAI", characterAI);
}

TIPTOE_TASK(Hit);
TIPTOE_TASK(PerformHit);

}  // namespace game
