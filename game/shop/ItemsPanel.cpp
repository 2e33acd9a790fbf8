/*
 * Fills one shop page with tiles and empties it again. CreateItems adds to whatever is already
 * under Content, so a page that is rebuilt needs Clear first.
 */
#include "game/shop/ItemsPanel.h"

#include <algorithm>
#include <tuple>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "game/shop/ShopItem.h"
#include "game/shop/ShopItemScriptable.h"

namespace game {

TIPTOE_COMPONENT(ItemsPanel);

bool ShopItemOrder(const ShopItemScriptable& x, const ShopItemScriptable& y) {
    // Tuples compare from left to right and false sorts before true, so the negated flag puts a
    // default entry costing 500 ahead of any other entry costing 10. std::cref compares the names
    // without copying them.
    return std::make_tuple(!x.isDefault, x.rarity, x.cost, std::cref(x.GetName())) <
           std::make_tuple(!y.isDefault, y.rarity, y.cost, std::cref(y.GetName()));
}

void ItemsPanel::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("scrollRect", scrollRect);
}

engine::Transform* ItemsPanel::Content() const {
    if (scrollRect && scrollRect->content) return scrollRect->content->GetTransform();
    return GetTransform();
}

void ItemsPanel::Clear() {
    engine::Transform* content = Content();
    if (!content) return;
    // Only objects with a ShopItem are destroyed; other decoration under Content stays.
    for (ShopItem* tile : content->GetComponentsInChildren<ShopItem>(true))
        engine::Destroy(tile->GetSceneObject());
}

std::vector<ShopItem*> ItemsPanel::CreateItems(
    const ShopItem* tileTemplate, std::vector<std::shared_ptr<ShopItemScriptable>>& items) {
    // The comparator dereferences both pointers, so nulls have to go before the sort. This changes
    // the caller's own list, which stays cleaned and sorted even when there is no template.
    std::erase(items, nullptr);
    std::sort(items.begin(), items.end(),
              [](const auto& x, const auto& y) { return ShopItemOrder(*x, *y); });
    std::vector<ShopItem*> tiles;
    if (!tileTemplate) return tiles;
    for (const auto& asset : items) {
        ShopItem* tile = engine::Instantiate(tileTemplate, Content());
        // A failed copy is left out, so the result can be shorter than `items`, and the two must
        // not be matched by index.
        if (!tile) continue;
        tile->GetSceneObject()->SetName(asset->GetName());  // taps in replays name the entry
        // Has to be set before Init, which does nothing without an item.
        tile->item = asset;
        tile->Init();
        tiles.push_back(tile);
    }
    return tiles;
}

}  // namespace game
