#include "game/shop/ShopItemScriptable.h"

#include <cctype>

#include "engine/render/Sprite.h"
#include "engine/ui/TextTable.h"

namespace game {

TIPTOE_ASSET(ShopItemScriptable);

std::string ShopItemScriptable::DisplayName() const {
    // The table shows English for a key missing from a language, and logs it.
    if (!nameKey.empty())
        if (engine::TextTable* table = engine::TextTable::Current()) return table->Get(nameKey);
    const std::string& name = GetName();
    // The second word starts at the first capital after the first letter.
    for (size_t i = 1; i < name.size(); ++i)
        if (std::isupper(static_cast<unsigned char>(name[i]))) return name.substr(i);
    return name;
}

void ShopItemScriptable::Reflect(engine::FieldVisitor& v) {
    v("isDefault", isDefault);
    v("rarity", rarity);
    v("cost", cost);
    v("isCanBuyForAds", isCanBuyForAds);
    v("scinType", scinType);
    v("nameKey", nameKey);
    v("iconSprite", iconSprite);
    v("cameraOffset", cameraOffset);
    v("cameraLookOffset", cameraLookOffset);
    v("rotation", rotation);
}

}  // namespace game
