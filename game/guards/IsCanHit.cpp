/*
 * Narrows the inherited sight check by distance, using the victim that check leaves behind.
 */
#include "game/guards/IsCanHit.h"

#include "game/core/Vector2Extentions.h"
#include "game/guards/GuardTaskUtils.h"

namespace game {

void IsCanHit::Reflect(engine::FieldVisitor& v) {
    IsSeeVictim::Reflect(v);
    v("hitOnHitDistancePart", hitOnHitDistancePart);
}

engine::TaskStatus IsCanHit::OnUpdate() {
    // Has to run first, as it refreshes both the victim and its timer. A victim that is only
    // remembered passes too.
    if (IsSeeVictim::OnUpdate() == engine::TaskStatus::Failure) return engine::TaskStatus::Failure;
    Character* target = victim.GetValue().Get();
    CharacterAI* ai = guard_tasks::GuardOf(*this, characterAI);
    if (!target || !ai) return engine::TaskStatus::Failure;
    const float d = Vector2Extentions::Distance2D(target->GetTransform()->Position(),
                                                  GetTransform()->Position());
    // With a hitDistance of 2 and a part of 0.5, the victim must be nearer than 1.
    return d < ai->hitDistance * hitOnHitDistancePart ? engine::TaskStatus::Success
                                                      : engine::TaskStatus::Failure;
}

TIPTOE_TASK(IsCanHit);

}  // namespace game
