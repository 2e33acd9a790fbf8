/*
 * Steers a bullet by rewriting its rigidbody's velocity each frame, and ends its flight in one of
 * two ways: Move finds the victim close enough, or a trigger contact arrives. Both ways go through
 * CharacterHit and then switch the scene object off, which is what marks a pooled copy as free.
 * Activate must come first, since the victim is read through the shooter it stores.
 */
#include "game/guards/Bullet.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "game/core/Vector2Extentions.h"
#include "game/guards/Shooter.h"
#include "game/player/Character.h"

namespace game {

namespace math = engine::math;
using engine::Vector3;

// Position and velocity are left as they stand, so a reused bullet starts from whatever it last
// had unless the caller sets them.
void Bullet::Activate(Shooter* shooter_) {
    GetSceneObject()->SetActive(true);
    if (rigidbody)
        rigidbody->useGravity = false;
    else
        engine::Log::Error("Bullet on '" + GetSceneObject()->GetName() +
                           "': rigidbody: not set, it cannot fly");
    shooter = shooter_;
}

void Bullet::Move() {
    Character* victim = shooter ? shooter->Victim() : nullptr;
    if (!victim) return;  // nothing to home on: it flies on as it flew
    const Vector3 position = GetTransform()->Position();
    const Vector3 target = victim->GetTransform()->Position();
    if (Vector2Extentions::Distance2D(target, position) < 0.1f) {
        CharacterHit(victim);
        GetSceneObject()->SetActive(false);
        return;
    }
    if (!rigidbody) return;
    Vector3 dir =
        math::Normalized(Vector2Extentions::ToZeroY(target) - Vector2Extentions::ToZeroY(position));
    // Turns gradually: at a frame time of 0.02 and lerpSpeed 4 the direction moves 0.08 of the way
    // to the victim. The clamp keeps a long frame from overshooting.
    if (useLerp)
        dir = math::LerpVector(math::Normalized(rigidbody->velocity), dir,
                               math::Clamp01(engine::Time::DeltaTime() * lerpSpeed));
    rigidbody->velocity = dir * speed;
    if (rigidbody->velocity != Vector3{0, 0, 0})
        GetTransform()->SetRotation(math::LookRotation(rigidbody->velocity, math::Up()));
}

void Bullet::CharacterHit(Character* character) {
    if (!character) return;
    if (shooter && shooter->character.Get() == character) return;
    character->Hit(false);
}

void Bullet::OnTriggerEnter(engine::Collider* other) {
    if (!other || !other->GetSceneObject()) return;
    engine::SceneObject* hit = other->GetSceneObject();
    const int layer = hit->Layer();
    // The mask has one bit per layer: hitLayers = 2048 (1 << 11) accepts layer 11 alone.
    if ((hitLayers & (1 << layer)) == 0) return;
    // Whatever was touched may have no Character; CharacterHit ignores none, and the bullet still
    // ends here.
    CharacterHit(hit->GetComponent<Character>());
    GetSceneObject()->SetActive(false);
    // Without a template the pool would log an error at every impact.
    if (!collisionEffect.pooledObject) return;
    engine::ParticleSystem* effect = collisionEffect.GetPooledObject();
    if (!effect) return;
    effect->GetSceneObject()->SetActive(true);
    effect->GetTransform()->SetPosition(GetTransform()->Position());
    effect->Stop();
    effect->Play();
}

void Bullet::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("speed", speed);
    v("rigidbody", rigidbody);
    v("hitLayers", hitLayers);
    v("useLerp", useLerp);
    v("lerpSpeed", lerpSpeed);
    v("collisionEffect", collisionEffect);
}

void Bullet::Awake() {
    collisionEffect.CreatePool();
}

TIPTOE_COMPONENT(Bullet);
TIPTOE_REQUIRED_REFERENCES(Bullet, "rigidbody");

}  // namespace game
