#pragma once

#include <memory>
#include <string>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"

namespace engine {
class Sprite;
}

namespace game {

// One entry of the shop's catalogue: a skin on sale. Its identity is the asset's name, which
// every stored key uses.
class ShopItemScriptable : public engine::Asset {
public:
    enum class Rarity { common = 0, rare = 1, epic = 2 };

    bool isDefault = false;  // owned from the start; the page's fallback selection
    Rarity rarity = Rarity::common;
    int cost = 0;
    bool isCanBuyForAds = false;
    std::string scinType;  // the pages (and skin controllers) of the same key show it
    std::string nameKey;   // the entry's name for players: a key of the language tables
    std::shared_ptr<engine::Sprite> iconSprite;
    engine::Vector3 cameraOffset{0, 0, 0};
    engine::Vector3 cameraLookOffset{0, 0, 0};
    float rotation = 0;

    // The entry's name for players in their language: nameKey's text. An entry without a name
    // key (a catalogue made for a test) shows its asset's name less its leading kind word
    // ("OutfitRed" is "Red", "HatCrown" is "Crown"); a name of one word as it stands.
    std::string DisplayName() const;

    void Reflect(engine::FieldVisitor& v) override;
};

}  // namespace game

TIPTOE_ENUM(game::ShopItemScriptable::Rarity, {"common", 0}, {"rare", 1}, {"epic", 2})
