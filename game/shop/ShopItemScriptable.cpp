/*
 * Registers the catalogue entry type and hands its fields to the visitor; the quoted names have to
 * match the ones the asset data uses.
 */
#include "game/shop/ShopItemScriptable.h"

#include "engine/render/Sprite.h"

namespace game {

TIPTOE_ASSET(ShopItemScriptable);

void ShopItemScriptable::Reflect(engine::FieldVisitor& v) {
    v("isDefault", isDefault);
    v("rarity", rarity);
    v("cost", cost);
    v("isCanBuyForAds", isCanBuyForAds);
    v("scinType", scinType);
    v("iconSprite", iconSprite);
    v("cameraOffset", cameraOffset);
    v("cameraLookOffset", cameraLookOffset);
    v("rotation", rotation);
}

}  // namespace game
