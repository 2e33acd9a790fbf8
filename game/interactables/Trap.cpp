/*
 * Handles a collider entering the trap as one straight sequence: filter by layer, find a Character
 * that is still standing, hit it, turn the trap, then report through onCatch. Every filter returns
 * before anything changes, so a rejected entry leaves no trace.
 */
#include "game/interactables/Trap.h"

#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "game/player/Character.h"

namespace game {

TIPTOE_COMPONENT(Trap);

void Trap::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("onCatch", onCatch);
    v("layerMask", layerMask);
    v("isCharacterFall", isCharacterFall);
    v("rotateTowardsMovement", rotateTowardsMovement);
    v("disactivateAfterWork", disactivateAfterWork);
}

void Trap::OnTriggerEnter(engine::Collider* other) {
    if (!other) return;
    engine::SceneObject* object = other->GetSceneObject();
    // Layer 3 tests bit value 8, so a mask of 12 accepts it and a mask of 4 does not. The default
    // mask of 0 rejects everything.
    if ((layerMask & (1 << object->Layer())) == 0) return;
    Character* character = object->GetComponent<Character>();
    if (!character || character->IsKnockDown()) return;

    character->Hit(isCharacterFall);

    if (rotateTowardsMovement) {
        // Velocity is read after Hit, so the direction is whatever motion the hit leaves. Dropping
        // y keeps the trap level when the victim is falling or jumping.
        engine::Vector3 direction = character->Velocity();
        direction.y = 0;
        // A character that stood still gives no direction: the trap keeps its rotation
        // rather than taking a rotation made from a zero vector.
        if (glm::dot(direction, direction) > 1e-12f)
            GetTransform()->SetRotation(
                engine::math::LookRotation(glm::normalize(direction), {0, 1, 0}));
    }
    // Listeners run after the turn and before the component is disabled, so they see the trap in
    // its final rotation.
    onCatch.Invoke();
    if (disactivateAfterWork) SetEnabled(false);
}

}  // namespace game
