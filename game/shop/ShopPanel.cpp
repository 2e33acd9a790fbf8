/*
 * Runs the shop screen: the balance, the pages of tiles, the buy button, and the camera aimed at
 * the character. Start loads the pages and hands them two actions, one for a tapped tile and one
 * for an advert purchase. Tapping an owned tile saves, while tapping a locked one tries it on and
 * prepares the buy button, whose click reserves the price and ends in BuyItem. The shown balance
 * `coins` can differ from wallet_.Stored(), and saving uses the latter. Activate and Disactivate
 * enclose a visit and undo each other's pause and camera limits.
 */
#include "game/shop/ShopPanel.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextTable.h"
#include "game/core/CompositeFormat.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/level/GameController.h"
#include "game/player/CharacterMover.h"
#include "game/player/HoldableObject.h"
#include "game/player/Holder.h"
#include "game/shop/ItemsPanel.h"
#include "game/shop/ScinController.h"
#include "game/shop/ShopItem.h"
#include "game/shop/ShopItemScriptable.h"
#include "game/shop/ShopPageButton.h"

namespace game {

TIPTOE_COMPONENT(ShopPanel);
TIPTOE_METHOD(ShopPanel, Activate);
TIPTOE_METHOD(ShopPanel, Disactivate);
TIPTOE_METHOD(ShopPanel, SelectPage);
TIPTOE_METHOD(ShopPanel, Save);

namespace {
// The first page is "Merch0". The key follows the position in `merch`, so reordering the pages
// would give them each other's stored state.
std::string PageKey(size_t i) {
    return "Merch" + std::to_string(i);
}
}  // namespace

void ShopPanel::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("coinsText", coinsText);
    v("shopItemTemplate", shopItemTemplate);
    v("merch", merch);
    v("resourcesPath", resourcesPath);
    v("coins", coins);
    v("shopCamera", shopCamera);
    v("sunLight", sunLight);
    v("cameraLocalOffset", cameraLocalOffset);
    v("cameraAddLocalRotation", cameraAddLocalRotation);
    v("buyButton", buyButton);
    v("buyButtonCostText", buyButtonCostText);
    v("buyButtonNameText", buyButtonNameText);
    v("buyButtonFormat", buyButtonFormat);
    v("ScinsPageIndex", ScinsPageIndex);
    v("onActivate", onActivate);
    v("onDisactivate", onDisactivate);
    v("adTimeout", adTimeout);
}

// --- Balance and storage -------------------------------------------------------------------

void ShopPanel::SetCoins(int value) {
    // Changes only the shown balance and tells the listeners; Save is what writes to the settings.
    coins = value;
    if (coinsText) coinsText->SetText(std::to_string(coins));
    onCoinsCountChanged.Invoke(coins);
}

void ShopPanel::ReadStoredCoins() {
    int stored = engine::Prefs::Current().GetInt("Coins", 0);
    // A value out of range is no base for adding a difference, so the flag makes the next Save
    // overwrite it.
    replaceCoins_ = stored < 0 || stored > kMaxCoins;
    if (replaceCoins_) {
        engine::Log::Error("Coins: stored value " + std::to_string(stored) + " is outside 0.." +
                           std::to_string(kMaxCoins) + "; using 0");
        stored = 0;
    }
    storedCoins_ = stored;
    // The gap between the wallet and the display survives the read. With 350 in the wallet and 100
    // shown, 250 are on the way; if 400 is then read, 150 is shown. The floor of 0 covers a stored
    // value smaller than the gap.
    const long long onTheWay = wallet_.Stored() - coins;  // reserved or not yet shown
    SetCoins(static_cast<int>(std::max<long long>(0, stored - onTheWay)));
}

void ShopPanel::Load() {
    ReadStoredCoins();
    const auto shopAction = [this](ShopItem* tile) { ShopItemActivated(tile); };
    const auto adsAction = [this](ShopItem* tile) { BuyItemForAds(tile); };
    for (size_t i = 0; i < merch.size(); ++i) {
        // Loaded anew for each page, because the list is moved into the page's Load.
        auto all = engine::Resources::LoadAll<ShopItemScriptable>(resourcesPath);
        merch[i].Load(PageKey(i), shopItemTemplate.Get(), std::move(all), shopAction, adsAction);
        ShopPageButton* pageButton = merch[i].shopPageButton.Get();
        if (!pageButton || !pageButton->button) continue;
        // Cleared first, so that a further Load does not leave a button with two listeners.
        pageButton->button->onClickListeners.Clear();
        const int page = static_cast<int>(i);
        pageButton->button->onClickListeners.Add(
            engine::Delegate<void()>([this, page] { SelectPage(page); }, this));
    }
    loaded_ = true;
}

void ShopPanel::Save() {
    if (!loaded_) return;  // nothing loaded yet: the stored state is the truth
    auto& prefs = engine::Prefs::Current();
    // Clamped before the narrowing to int, so the stored balance stays within the range that
    // ReadStoredCoins accepts.
    const int target = static_cast<int>(std::clamp<long long>(wallet_.Stored(), 0, kMaxCoins));
    {
        // Coins and pages are written as one unit. The braces end this transaction before the
        // balance is read back below; during a purchase the outer one is still open.
        engine::Prefs::Transaction transaction(prefs);
        // Normally only the difference is written, which keeps what another run stored. If this
        // shop went from 100 to 150 while the file rose to 300, 50 is added and the file holds
        // 350. An unchanged balance writes nothing.
        if (replaceCoins_)
            prefs.SetInt("Coins", target);
        else if (target != storedCoins_)
            prefs.AddInt("Coins", target - storedCoins_, 0, kMaxCoins);
        for (size_t i = 0; i < merch.size(); ++i) merch[i].Save(PageKey(i));
    }
    replaceCoins_ = false;
    AdoptStoredCoins();
}

// What the settings hold after a save: this shop's balance plus whatever another run added or
// spent meanwhile, which joins the shown balance.
void ShopPanel::AdoptStoredCoins() {
    const int stored = std::clamp(engine::Prefs::Current().GetInt("Coins", 0), 0, kMaxCoins);
    // Continuing that example, the file's 350 against the wallet's 150 leaves 200 from elsewhere,
    // which is added to the shown coins. The wallet is clamped just as in Save; otherwise an
    // excess above kMaxCoins would look like coins spent by another run.
    const long long others = stored - std::clamp<long long>(wallet_.Stored(), 0, kMaxCoins);
    storedCoins_ = stored;
    if (others != 0) SetCoins(static_cast<int>(std::max<long long>(0, coins + others)));
}

void ShopPanel::OnSettingsReloaded() {
    ReadStoredCoins();
    for (size_t i = 0; i < merch.size(); ++i) merch[i].ReadStored(PageKey(i));
    UpdateButtons();
}

// --- Screen --------------------------------------------------------------------------------

void ShopPanel::Awake() {
    if (EventManager* bus = EventManager::Instance())
        bus->AddListener(events::OnLevelLoaded, {this, &ShopPanel::DressCharacter});
    for (size_t i = 0; i < merch.size(); ++i) {
        ItemsPanel* panel = merch[i].itemsPanel.Get();
        if (!panel) continue;
        panel->GetSceneObject()->SetActive(static_cast<int>(i) == ScinsPageIndex);
        StartRoutine(ForceScrollScrollRectUp(panel->scrollRect));
    }
}

void ShopPanel::Start() {
    if (!shopCamera) shopCamera = engine::FindObjectOfType<engine::Camera>();  // the scene's view
    // Has to come before SelectPage and ResetMerch, which activate the pages' current tiles.
    Load();
    engine::Prefs::Current().onReloaded.Add(
        engine::Delegate<void()>([this] { OnSettingsReloaded(); }, this));
    onActivate.AddListener(engine::Delegate<void()>([this] { UpdateButtons(); }, this));
    // The shop starts on page 0, whichever page ScinsPageIndex made visible in Awake. ResetMerch
    // then activates the selection of every page, not just the visible one.
    SelectPage(0);
    ResetMerch();
}

void ShopPanel::OnDestroy() {
    // A shop destroyed while open would otherwise leave its pause held and the camera limited to
    // the character.
    pause_.Hold(false);
    ShowCharacterAlone(false);
}

void ShopPanel::LateUpdate() {
    if (!isActive_) return;
    UpdateCamera();
    UpdateButtons();
}

void ShopPanel::SelectPage(int index) {
    // An index outside the list is accepted: all pages are hidden and the range checks here and in
    // ScrollShownPageUp skip the rest.
    ScinsPageIndex = index;
    for (size_t i = 0; i < merch.size(); ++i)
        if (merch[i].itemsPanel)
            merch[i].itemsPanel->GetSceneObject()->SetActive(static_cast<int>(i) == index);
    if (index >= 0 && index < static_cast<int>(merch.size()))
        if (ShopItem* tile = merch[index].GetCurrentShopItem()) tile->Activate(false);
    ScrollShownPageUp();
    UpdateCamera();
    UpdateButtons();
}

void ShopPanel::ScrollShownPageUp() {
    if (ScinsPageIndex < 0 || ScinsPageIndex >= static_cast<int>(merch.size())) return;
    // A page inside a hidden screen is skipped here; Activate calls this again once the screen is
    // shown.
    if (ItemsPanel* panel = merch[ScinsPageIndex].itemsPanel.Get())
        if (panel->GetSceneObject()->ActiveInHierarchy())
            StartRoutine(ForceScrollScrollRectUp(panel->scrollRect));
}

void ShopPanel::ResetMerch() {
    for (auto& page : merch)
        if (ShopItem* tile = page.GetCurrentShopItem()) tile->Activate(false);
}

void ShopPanel::UpdateButtons() {
    // The shown page's tab becomes the last sibling, and each hidden one is moved to the front in
    // turn. With pages 0, 1 and 2 and page 0 shown, the order ends as 2, 1, 0, and it stays so
    // when this runs again on the next frame.
    for (auto& page : merch) {
        ShopPageButton* pageButton = page.shopPageButton.Get();
        if (!pageButton) continue;
        const bool shown = page.itemsPanel && page.itemsPanel->GetSceneObject()->ActiveSelf();
        if (shown)
            pageButton->GetTransform()->SetAsLastSibling();
        else
            pageButton->GetTransform()->SetAsFirstSibling();
        pageButton->SetActive(shown);
    }
}

// A new level brings a new character: it wears what the shop has selected (every skin controller
// under it listens to the pages of its category), and the shop's light is this scene's light.
void ShopPanel::DressCharacter() {
    GameController* game = GameController::Instance();
    // Without a game or a character the Ref is empty and the controller list stays empty, so
    // UpdateEvents just drops the old listeners.
    character_ = game ? game->CurrentCharacterMover : engine::Ref<CharacterMover>();
    std::vector<ScinController*> controllers;
    if (CharacterMover* mover = character_.Get())
        controllers = mover->GetComponentsInChildren<ScinController>(true);
    // The controllers must be listening before ResetMerch activates the current tiles, or the new
    // character would miss that activation.
    UpdateEvents(controllers);
    sunLight = engine::FindObjectOfType<engine::Light>();
    ResetMerch();
}

void ShopPanel::UpdateCamera(float /*smoothness*/) {
    CharacterMover* mover = character_.Get();
    if (!mover) return;
    engine::Transform* character = mover->GetTransform();
    const engine::Vector3 target = character->Position();
    if (shopCamera) {
        engine::Transform* cam = shopCamera->GetTransform();
        // The offset is given in the character's own space, so the camera keeps its place relative
        // to the character when the character turns.
        const engine::Vector3 position = target + character->TransformVector(cameraLocalOffset);
        cam->SetPosition(position);
        // The height difference is dropped, so the camera looks level at the character however
        // high it stands; any tilt comes from cameraAddLocalRotation.
        const engine::Vector3 flat{target.x - position.x, 0, target.z - position.z};
        if (glm::length(flat) > 1e-5f) cam->SetRotation(engine::math::LookRotation(flat));
        cam->Rotate(cameraAddLocalRotation);
    }
    if (sunLight) {
        engine::Transform* light = sunLight->GetTransform();
        const engine::Vector3 dir = target - light->Position();
        // A light standing at the target has no direction to look along and keeps its rotation.
        if (glm::length(dir) > 1e-5f) light->SetRotation(engine::math::LookRotation(dir));
    }
}

void ShopPanel::UpdateEvents(const std::vector<ScinController*>& allScinComponents) {
    // Drops the listeners of the previous character, so that a selection reaches only the
    // controllers passed in.
    for (auto& page : merch) page.onActivate.Clear();
    for (ScinController* controller : allScinComponents) {
        if (!controller || !controller->IsEnabled()) continue;
        // Pages and controllers are matched by scinType alone, so one page can drive several
        // controllers.
        for (auto& page : merch)
            if (page.scinType == controller->scinType)
                page.onActivate.Add(controller, &ScinController::SetScin);
    }
}

void ShopPanel::Activate() {
    isActive_ = true;
    pause_.Hold(true);
    ShowCharacterAlone(true);
    // Both rotations are stored before UpdateCamera turns the camera and the light. Stored any
    // later, they would hold the shop's own view, and Disactivate would bring that back.
    if (shopCamera) cachedCameraRotation = shopCamera->GetTransform()->Rotation();
    if (sunLight) cachedLightRotation = sunLight->GetTransform()->Rotation();
    UpdateCamera();
    onActivate.Invoke();
    ScrollShownPageUp();  // its layout runs now that the screen is shown
    Raise(events::OnShopOpen);
}

void ShopPanel::Disactivate() {
    // From here on LateUpdate no longer turns the camera or the light, so the rotations restored
    // at the end are kept.
    isActive_ = false;
    pause_.Hold(false);
    ShowCharacterAlone(false);
    // Trying on a locked entry changes the look but not the selection, so each page activates its
    // current entry again on the way out.
    for (auto& page : merch) page.ActivateCurrent();
    onDisactivate.Invoke();
    Raise(events::OnShopClose);
    if (shopCamera) shopCamera->GetTransform()->SetRotation(cachedCameraRotation);
    if (sunLight) sunLight->GetTransform()->SetRotation(cachedLightRotation);
}

void ShopPanel::ShowCharacterAlone(bool show) {
    engine::Camera* camera = shopCamera.Get();
    if (!camera) return;
    // The limits are cleared in both cases before new ones are set. Repeated calls therefore do
    // not pile up hidden objects, and without a character the camera stays unlimited.
    camera->drawOnlyUnder = nullptr;
    camera->hiddenUnder.clear();
    CharacterMover* mover = character_.Get();
    if (!show || !mover) return;
    camera->drawOnlyUnder = mover->GetTransform();
    // Holders on inactive objects are included, so what they carry is hidden as well.
    for (Holder* holder : mover->GetComponentsInChildren<Holder>(true))
        if (HoldableObject* carried = holder->HoldingObject())
            camera->hiddenUnder.emplace_back(carried->GetTransform());
}

void ShopPanel::ShopItemActivated(ShopItem* item) {
    if (!item) return;
    if (item->isOpened) {
        if (buyButton) buyButton->GetSceneObject()->SetActive(false);
        Save();  // a new selection is kept at once
        return;
    }
    // Tried on: the page's skin controllers show the locked entry; its selection is unchanged.
    const int page = PageOf(item);
    if (page >= 0 && item->item) merch[page].onActivate.Invoke(item->item.get(), false);
    if (!buyButton) return;
    const int cost = item->item ? item->item->cost : 0;
    buyButton->GetSceneObject()->SetActive(true);
    // With 100 coins shown and a price of 150 the button is visible but cannot be pressed.
    buyButton->SetInteractable(coins >= cost);
    if (buyButtonCostText) buyButtonCostText->SetText(std::to_string(cost));
    // A format that cannot be filled in yields an empty text.
    if (buyButtonNameText && item->item)
        buyButtonNameText->SetText(
            FormatComposite(BuyButtonFormat(), {item->item->DisplayName()}).value_or(""));
    // The button is shared by all tiles. Without this, the listeners of locked tiles tapped
    // earlier would remain and a single tap could buy several entries.
    buyButton->onClickListeners.Clear();
    // The tile may be gone when the tap comes. The listener tests it before Reserve, so no coins
    // are held for a missing tile, and the captured cost keeps the price equal to the one
    // displayed.
    engine::Ref<ShopItem> tile(item);
    buyButton->onClickListeners.Add(engine::Delegate<void()>(
        [this, tile, cost] {
            // The balance must still cover it when the tap arrives.
            if (tile && wallet_.Reserve(cost)) BuyItem(tile.Get(), cost);
        },
        this));
}

void ShopPanel::BuyItem(ShopItem* item, int reservedCost) {
    if (!item) {
        // The price was reserved before this call, so it has to be given back when there is
        // nothing to buy.
        wallet_.Refund(reservedCost);
        return;
    }
    // Selecting the entry saves too: one transaction holds the entry, its selection and its
    // price, so a game killed in between never keeps the entry with the coins unpaid.
    engine::Prefs::Transaction purchase(engine::Prefs::Current());
    // Must come before Activate: the tap handler checks isOpened, and a tile still locked would be
    // tried on again and bring back the buy button instead of being saved.
    item->Open();
    item->PlayEffect();
    if (buyButton) buyButton->GetSceneObject()->SetActive(false);
    item->Activate(false);
    wallet_.Commit(reservedCost);
}

// The entry is the reward of an advert watched to its end; an advert that is skipped, fails or
// never answers (the request times out) grants nothing.
void ShopPanel::BuyItemForAds(ShopItem* item) {
    if (!item || item->isOpened) return;
    engine::Ref<ShopItem> tile(item);
    // Ownership is checked a second time in the answer, since the entry may have been bought with
    // coins while the advert was running.
    const auto asked = advert_.Ask(adTimeout, [this, tile](bool watched) {
        if (watched && tile && !tile->isOpened) BuyItem(tile.Get());
    });
    if (asked == RewardedRequest::Result::NoAdverts)
        engine::Log::Info("No advert layer: " + item->ItemName() + " stays locked");
}

// Returns -1 for a tile that is on no page; ShopItemActivated then leaves out the try-on.
int ShopPanel::PageOf(const ShopItem* item) const {
    for (size_t i = 0; i < merch.size(); ++i)
        for (const auto& tile : merch[i].items)
            if (tile.Get() == item) return static_cast<int>(i);
    return -1;
}

engine::Routine ShopPanel::ForceScrollScrollRectUp(engine::Ref<engine::ScrollRect> scrollRect) {
    if (!scrollRect) co_return;
    // The view may be destroyed during this wait, which is why the Ref is tested again afterwards.
    co_await engine::EndOfFrame();
    if (!scrollRect) co_return;
    auto* root = scrollRect->GetComponent<engine::RectTransform>();
    // The content needs its final size before the scroll position is set, as the position is a
    // fraction of that size, with 1 at the top. The second rebuild applies the new position at
    // once.
    if (root) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(root);
    scrollRect->SetVerticalNormalizedPosition(1);
    if (root) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(root);
}

std::string ShopPanel::BuyButtonFormat() const {
    // The format may name a key of the language tables ("shop.buy_named").
    engine::TextTable* table = engine::TextTable::Current();
    return table && table->Has(buyButtonFormat) ? table->Get(buyButtonFormat) : buyButtonFormat;
}

}  // namespace game
