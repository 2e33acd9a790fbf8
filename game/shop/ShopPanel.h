#pragma once

// The shop: the catalogue split into pages, which entries the player owns, which one each page
// has selected, the coin balance, and the screen that shows them (page buttons, the buy button,
// a camera that frames the character while the shop is open).
//
// While the shop is open the game stands still behind it (a pause request of GamePause), and the
// camera shows the character alone: no level, no guards and no cones around it, and not what it
// carries (which would hide its face).
//
// Every change a player would hate to lose (a purchase, an unlock, a new selection, credited
// coins) is written at once, balance, ownership and selections together in one settings
// transaction; quitting and losing focus save as well. Coins that are on their way (an award in
// flight, the price of a running roll that has not granted its entry yet) are the wallet's
// (game/shop/Wallet.h), so a save in between stores the balance the player is owed, never one
// with coins taken and nothing given.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Delegate.h"
#include "engine/core/Math.h"
#include "engine/core/Reaction.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "game/ads/RewardedRequest.h"
#include "game/core/ModalPause.h"
#include "game/core/Singleton.h"
#include "game/shop/Wallet.h"

namespace engine {
class Button;
class Camera;
class Light;
class ScrollRect;
class Text;
}  // namespace engine

namespace game {

class CharacterMover;
class ItemsPanel;
class ScinController;
class ShopItem;
class ShopItemScriptable;
class ShopPageButton;

class ShopPanel : public Singleton<ShopPanel> {
public:
    // The largest balance the shop keeps; a stored value outside 0..kMaxCoins is tampered.
    static constexpr int kMaxCoins = 999999999;

    // One page (category) of the shop.
    class ItemType {
    public:
        enum class CameraLook { Body = 0, Head = 1, Horse = 2 };

        std::string scinType = "scin";
        CameraLook cameraLook = CameraLook::Body;
        engine::Ref<ItemsPanel> itemsPanel;
        engine::Ref<ShopPageButton> shopPageButton;  // optional
        std::string current;                         // asset name of the selected entry
        std::vector<engine::Ref<ShopItem>> items;    // in display order
        // Runs with (entry, owned) when an owned entry is selected; skin controllers listen.
        engine::CallbackList<ShopItemScriptable*, bool> onActivate;

        using TileHandler = std::function<void(ShopItem*)>;
        void Load(const std::string& prefName, const ShopItem* tileTemplate,
                  std::vector<std::shared_ptr<ShopItemScriptable>> allItems,
                  TileHandler shopOnActivateAction, TileHandler adsButtonAction);
        // The selection and the ownership of every tile, read from the settings.
        void ReadStored(const std::string& prefName);
        void ActivateCurrent();
        ShopItem* GetCurrentShopItem() const;
        void OnActivate(ShopItem* activatedItem);
        void UpdateItems(const std::string& activatedItem, bool silent);
        void Save(const std::string& prefName) const;

        void Reflect(engine::FieldVisitor& v);

    private:
        ShopItem* FirstDefault() const;
    };

    engine::Ref<engine::Text> coinsText;
    engine::Ref<ShopItem> shopItemTemplate;
    std::vector<ItemType> merch;  // page index = list index
    std::string resourcesPath;    // folder of the catalogue assets
    engine::CallbackList<int> onCoinsCountChanged;

    engine::Ref<engine::Camera> shopCamera;
    engine::Ref<engine::Light> sunLight;
    engine::Vector3 cameraLocalOffset{0, 0, 0};
    engine::Vector3 cameraAddLocalRotation{0, 0, 0};
    engine::Ref<engine::Button> buyButton;  // optional
    engine::Ref<engine::Text> buyButtonCostText;
    // Optional: what the buy button buys, from buyButtonFormat with the entry's display name.
    engine::Ref<engine::Text> buyButtonNameText;
    std::string buyButtonFormat = "Buy {0}";  // or a key of the language tables
    int ScinsPageIndex = 0;
    engine::Reaction onActivate, onDisactivate;  // the shop opened / closed
    float adTimeout = 30;                        // seconds an unlocking advert may take to answer
    engine::Quaternion cachedCameraRotation = engine::math::Identity();
    engine::Quaternion cachedLightRotation = engine::math::Identity();

    int Coins() const { return coins; }
    // Shows the new balance and tells the listeners; stores nothing by itself.
    void SetCoins(int value);
    // Every change of the balance goes through the wallet (awards, spends, their storage).
    Wallet& GetWallet() { return wallet_; }
    const Wallet& GetWallet() const { return wallet_; }
    bool IsActive() const { return isActive_; }

    void Load();
    // Balance, ownership and selections in one transaction. The balance is saved as the change
    // since the stored value this shop last saw, so coins another run (or a file read only
    // later) holds are kept; their sum then shows here too.
    void Save();
    // False until Start has read the stored state: Coins() is not the player's balance yet.
    bool IsLoaded() const { return loaded_; }

    void SelectPage(int index);
    void ResetMerch();
    void UpdateButtons();
    void UpdateCamera(float smoothness = 0);
    void UpdateEvents(const std::vector<ScinController*>& allScinComponents);
    // Runs on "OnLevelLoaded" (registered in Awake): dresses the level's character in the
    // selection and takes the level's light as the shop's.
    void DressCharacter();
    void Activate();
    void Disactivate();
    // Selects an owned entry; offers a locked one for its price and tries it on the character
    // (the selection stays, and closing the shop puts it back on).
    void ShopItemActivated(ShopItem* item);
    // Opens and selects the entry and commits the reserved price with it (0: nothing was
    // reserved, as for an advert's reward), all in one save.
    void BuyItem(ShopItem* item, int reservedCost = 0);
    // The tile's ads button: a rewarded advert watched to its end unlocks the entry.
    void BuyItemForAds(ShopItem* item);
    engine::Routine ForceScrollScrollRectUp(engine::Ref<engine::ScrollRect> scrollRect);
    // The page (of merch) a tile belongs to, or -1.
    int PageOf(const ShopItem* item) const;

    // buyButtonFormat, or its text in the player's language when it is a key.
    std::string BuyButtonFormat() const;

    void Reflect(engine::FieldVisitor& v) override;
    // Shows the page picked in the template, scrolls every page to its top and listens for
    // the levels that load.
    void Awake() override;
    // Loads the shop, shows page 0 and applies every page's selection.
    void Start() override;
    // While open: after the follow camera has moved, so the shop's framing wins.
    void LateUpdate() override;
    void OnDestroy() override;
    void OnApplicationQuit() override { Save(); }
    void OnApplicationFocus(bool hasFocus) override {
        if (!hasFocus) Save();
    }

private:
    void ScrollShownPageUp();
    // Points the camera at the character alone (show) or at the whole scene again.
    void ShowCharacterAlone(bool show);
    void ReadStoredCoins();
    void AdoptStoredCoins();
    // The settings file could be read only after the start: take its balance and ownership.
    void OnSettingsReloaded();

    int coins = 0;
    Wallet wallet_{*this};
    RewardedRequest advert_;  // a locked entry's video: one at a time
    bool isActive_ = false;
    bool loaded_ = false;
    int storedCoins_ = 0;        // the stored balance as this shop last saw it
    bool replaceCoins_ = false;  // the stored balance was out of range: the next save replaces it
    engine::Ref<CharacterMover> character_;  // the loaded level's, set on "OnLevelLoaded"
    ModalPause pause_{this};
};

}  // namespace game

TIPTOE_ENUM(game::ShopPanel::ItemType::CameraLook, {"Body", 0}, {"Head", 1}, {"Horse", 2})
