/*
 * Switches off collisions of one layer with itself on waking, leaving other layer pairs alone.
 */
#include "game/player/SetPhysicsLayersMatrix.h"

#include "engine/core/Reflection.h"
#include "engine/physics/Physics.h"

namespace game {

void SetPhysicsLayersMatrix::Awake() {
    engine::Physics::IgnoreLayerCollision(kNoSelfCollisionLayer, kNoSelfCollisionLayer, true);
}

TIPTOE_COMPONENT(SetPhysicsLayersMatrix);

}  // namespace game
