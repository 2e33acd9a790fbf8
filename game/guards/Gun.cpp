/*
 * Turns a call to Fire into a routine that finishes the shot later: it takes a bullet from the
 * pool, places it at the barrel, hands it the shooter and restarts the effect. Init should come
 * before the first shot, since the bullet is given the shooter stored there.
 */
#include "game/guards/Gun.h"

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorOverrideController.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleSystem.h"
#include "game/guards/Shooter.h"
#include "game/player/Character.h"

namespace game {

void Gun::Init(Shooter* shooter_) {
    shooter = shooter_;
    if (!overrideController || !shooter_ || !shooter_->character) return;
    if (engine::Animator* animator = shooter_->character->GetAnimator())
        animator->runtimeAnimatorController = overrideController;
}

void Gun::Fire() {
    StartRoutine(FireRoutine());
}

engine::Routine Gun::FireRoutine() {
    co_await engine::EndOfFrame();
    Bullet* bullet = bulletsPool.GetPooledObject();
    // With no bullet from the pool the shot is dropped, and the effect does not play either.
    if (!bullet) co_return;
    if (barrel) bullet->GetTransform()->SetPosition(barrel->Position());
    bullet->Activate(shooter.Get());
    if (shootEffect) {
        if (barrel) shootEffect->GetTransform()->SetPosition(barrel->Position());
        // Stopped first so that a quick second shot starts the effect afresh.
        shootEffect->Stop();
        shootEffect->Play();
    }
}

void Gun::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("barrel", barrel);
    v("shootEffect", shootEffect);
    v("overrideController", overrideController);
    v("bulletsPool", bulletsPool);
}

TIPTOE_COMPONENT(Gun);
TIPTOE_REQUIRED_REFERENCES(Gun, "barrel");

}  // namespace game
