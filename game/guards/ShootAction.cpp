/*
 * Requests one shot when the task starts and then only polls the shooter's two flags, so all
 * timing stays in Shooter.
 */
#include "game/guards/ShootAction.h"

namespace game {

namespace {
// The bound shooter, else the one on the tree's own object.
Shooter* ShooterOf(const engine::Task& task, const SharedShooter& shooter) {
    if (Shooter* s = shooter.GetValue().Get()) return s;
    return task.GetComponent<Shooter>();
}
}  // namespace

void ShootAction::Reflect(engine::FieldVisitor& v) {
    Action::Reflect(v);
    v("victim", victim);
    v("shooter", shooter);
}

void ShootAction::OnStart() {
    if (Shooter* s = ShooterOf(*this, shooter)) s->Shoot(victim.GetValue().Get());
}

engine::TaskStatus ShootAction::OnUpdate() {
    Shooter* s = ShooterOf(*this, shooter);
    if (!s) return engine::TaskStatus::Failure;
    // With a null victim, Shoot returns before setting a flag, so an idle shooter gives Success on
    // the first update.
    return s->IsShooting() || s->IsReloading() ? engine::TaskStatus::Running
                                               : engine::TaskStatus::Success;
}

TIPTOE_TASK(ShootAction);

}  // namespace game
