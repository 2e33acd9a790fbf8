/*
 * Builds one shop page from the catalogue and keeps its tiles in step with the page's single
 * selection, `current`, and with the settings. Load makes the tiles, wires their clicks and then
 * calls ReadStored for the selection and the ownership. A click goes through OnActivate, which
 * moves the selection only to an opened tile and repaints the page through UpdateItems. Save
 * writes under the same settings name that ReadStored reads.
 */
#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/ui/Button.h"
#include "game/shop/ItemsPanel.h"
#include "game/shop/ShopItem.h"
#include "game/shop/ShopItemScriptable.h"
#include "game/shop/ShopPageButton.h"
#include "game/shop/ShopPanel.h"

namespace game {

void ShopPanel::ItemType::Reflect(engine::FieldVisitor& v) {
    v("scinType", scinType);
    v("cameraLook", cameraLook);
    v("itemsPanel", itemsPanel);
    v("shopPageButton", shopPageButton);
    v("current", current);
}

// Display order decides between several default tiles: the first one that also has an item wins.
// Null when the page has none, so callers must check.
ShopItem* ShopPanel::ItemType::FirstDefault() const {
    for (const auto& tile : items)
        if (tile && tile->IsDefault && tile->item) return tile.Get();
    return nullptr;
}

void ShopPanel::ItemType::Load(const std::string& prefName, const ShopItem* tileTemplate,
                               std::vector<std::shared_ptr<ShopItemScriptable>> allItems,
                               TileHandler shopOnActivateAction, TileHandler adsButtonAction) {
    if (!itemsPanel) return;
    itemsPanel->Clear();
    // The list came in by value, so dropping the other pages' entries here leaves the caller's
    // list whole.
    std::erase_if(allItems, [&](const auto& a) { return !a || a->scinType != scinType; });
    items.clear();
    for (ShopItem* tile : itemsPanel->CreateItems(tileTemplate, allItems)) items.emplace_back(tile);

    for (const auto& ref : items) {
        ShopItem* tile = ref.Get();
        if (!tile) continue;
        tile->onActivateAction.Clear();
        engine::Ref<ShopItem> self(tile);
        // The handler keeps a bare `this`: the page object must stay at its address while its
        // tiles live, so the vector that holds the pages must not grow or be reordered after Load.
        tile->onActivateAction.Add(
            engine::Delegate<void(ShopItem*)>([this](ShopItem* t) { OnActivate(t); }, tile));
        tile->onActivateAction.Add(engine::Delegate<void(ShopItem*)>(
            [shopOnActivateAction](ShopItem* t) {
                if (shopOnActivateAction) shopOnActivateAction(t);
            },
            tile));
        if (tile->adsButton) {
            tile->adsButton->onClickListeners.Clear();
            tile->adsButton->onClickListeners.Add(engine::Delegate<void()>(
                [self, adsButtonAction] {
                    if (self && adsButtonAction) adsButtonAction(self.Get());
                },
                tile));
        }
    }

    ReadStored(prefName);
}

// The selection and what the player owns, as the settings hold them now.
void ShopPanel::ItemType::ReadStored(const std::string& prefName) {
    auto& prefs = engine::Prefs::Current();
    current = prefs.GetString(prefName, "");
    if (!current.empty() && !GetCurrentShopItem()) {
        engine::Log::Error(prefName + ": stored selection '" + engine::LogValue(current) +
                           "' is not in the catalogue; using the default");
        current.clear();
    }
    if (current.empty())
        if (ShopItem* fallback = FirstDefault()) current = fallback->ItemName();
    ActivateCurrent();

    for (const auto& tile : items)
        if (tile) tile->Load(prefName);

    // A selection that names an entry the player does not own was not made in the game.
    ShopItem* selected = GetCurrentShopItem();
    if (selected && !selected->isOpened) {
        engine::Log::Error(prefName + ": stored selection '" + engine::LogValue(current) +
                           "' is not owned; using the default");
        ShopItem* fallback = FirstDefault();
        // Without a default entry the page is left with no selection. Only the tiles are repainted
        // here; onActivate does not run.
        current = fallback ? fallback->ItemName() : std::string();
        UpdateItems(current, true);
    }
}

void ShopPanel::ItemType::ActivateCurrent() {
    if (current.empty()) return;
    if (ShopItem* tile = GetCurrentShopItem()) OnActivate(tile);
}

// The first tile in display order with the name wins, so names must be unique within a page: a
// second tile of that name could not be found here, yet UpdateItems would activate both.
ShopItem* ShopPanel::ItemType::GetCurrentShopItem() const {
    for (const auto& tile : items)
        if (tile && tile->ItemName() == current) return tile.Get();
    return nullptr;
}

void ShopPanel::ItemType::OnActivate(ShopItem* activatedItem) {
    if (!activatedItem) return;
    // A locked tile never becomes the selection. With "A" current and a click on locked "B", B is
    // turned off, the repaint activates A again, `current` stays "A" and the onActivate listeners
    // hear nothing.
    if (!activatedItem->isOpened) {
        activatedItem->OnDisactivate();
        UpdateItems(current, true);
        return;
    }
    // Set before the repaint and the callback, so a listener that looks at the page already finds
    // the new selection.
    current = activatedItem->ItemName();
    engine::Log::Info("Selected " + current);
    engine::Log::Info("New current " + scinType + " " + current);
    UpdateItems(current, true);
    onActivate.Invoke(activatedItem->item.get(), true);
}

void ShopPanel::ItemType::UpdateItems(const std::string& activatedItem, bool silent) {
    // The loop walks a copy, so it stays valid even if a tile's reaction changes `items`.
    std::vector<engine::Ref<ShopItem>> snapshot = items;
    for (const auto& tile : snapshot) {
        if (!tile) continue;
        if (tile->ItemName() == activatedItem)
            tile->Activate(silent);
        else
            tile->OnDisactivate();
    }
}

// Only sets values; putting them in one transaction with the balance is up to the caller.
void ShopPanel::ItemType::Save(const std::string& prefName) const {
    auto& prefs = engine::Prefs::Current();
    for (const auto& tile : items)
        if (tile) tile->Save(prefName);
    prefs.SetString(prefName, current);
}

}  // namespace game
