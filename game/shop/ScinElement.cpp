/*
 * Holds data only; ScinController compares `item` and switches this object.
 */
#include "game/shop/ScinElement.h"

#include "game/shop/ShopItemScriptable.h"

namespace game {

TIPTOE_COMPONENT(ScinElement);

void ScinElement::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("item", item);
}

}  // namespace game
