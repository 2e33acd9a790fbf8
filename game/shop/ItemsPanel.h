#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace engine {
class ScrollRect;
class Transform;
}  // namespace engine

namespace game {

class ShopItem;
class ShopItemScriptable;

// The display order of a page: default entries first, then by rarity, then by cost, and the
// asset name last, so that every pair of distinct entries has one fixed order (a strict weak
// ordering, which std::sort needs to stay inside the list).
bool ShopItemOrder(const ShopItemScriptable& x, const ShopItemScriptable& y);

// The scrollable list of one shop page; its tiles are children of Content.
class ItemsPanel : public engine::Behaviour {
public:
    engine::Ref<engine::ScrollRect> scrollRect;  // optional

    // The scroll view's content, or this object's transform without a scroll view.
    engine::Transform* Content() const;
    // Destroys every tile under Content (at any depth).
    void Clear();
    // Sorts `items` into display order and makes one tile per entry from the template.
    std::vector<ShopItem*> CreateItems(const ShopItem* tileTemplate,
                                       std::vector<std::shared_ptr<ShopItemScriptable>>& items);

    void Reflect(engine::FieldVisitor& v) override;
};

}  // namespace game
