/*
 * Registers the object kind as an asset type and reflects its icon.
 */
#include "game/player/HoldableObjectType.h"

#include "engine/core/Reflection.h"
#include "engine/render/Sprite.h"

namespace game {

TIPTOE_ASSET(HoldableObjectType);

void HoldableObjectType::Reflect(engine::FieldVisitor& v) {
    v("icon", icon);
}

}  // namespace game
