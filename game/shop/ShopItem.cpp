/*
 * Fills a shop tile from its catalogue entry and keeps track of whether the player owns it. Init
 * has to run before Load, because Load relies on the IsDefault flag that Init copies. Open and
 * Close change the ownership flag and fire the matching reaction, while Save writes the flag under
 * a key made of the page's prefix and the entry's name. Tiles without an entry skip all three of
 * Init, Load and Save.
 */
#include "game/shop/ShopItem.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/shop/ShopItemScriptable.h"

namespace game {

TIPTOE_COMPONENT(ShopItem);
// Activate has two overloads; the signature selects the one without a parameter, which is the
// click.
TIPTOE_METHOD_OF(ShopItem, Activate, void (ShopItem::*)());
TIPTOE_METHOD(ShopItem, Disactivate);
TIPTOE_METHOD(ShopItem, PlayEffect);

void ShopItem::RarityParams::Reflect(engine::FieldVisitor& v) {
    v("color", color);
    v("name", name);
    v("key", key);
}

void ShopItem::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("iconImage", iconImage);
    v("item", item);
    v("rarityText", rarityText);
    v("costText", costText);
    v("adsButton", adsButton);
    v("anim", anim);
    v("rarityParams", rarityParams);
    v("rarityPlank", rarityPlank);
    v("onOpen", onOpen);
    v("onClose", onClose);
    v("isOpened", isOpened);
    v("onActivate", onActivate);
    v("onDisactivate", onDisactivate);
    v("onLit", onLit);
    v("onUnlit", onUnlit);
    v("particles", particles);
}

void ShopItem::Awake() {
    if (!anim) anim = GetComponent<engine::Animator>();
}

const std::string& ShopItem::ItemName() const {
    // The name is returned by reference, so the empty one must outlive the call; a plain local
    // would dangle.
    static const std::string none;
    return item ? item->GetName() : none;
}

void ShopItem::Init() {
    if (!item) return;
    IsDefault = item->isDefault;
    const auto rarity = static_cast<size_t>(item->rarity);
    // A rarity without parameters leaves the text and the plank as they are. A negative value
    // turns into a huge size_t and is caught by the same test.
    if (rarity < rarityParams.size()) {
        const RarityParams& params = rarityParams[rarity];
        if (rarityText && !params.key.empty())
            rarityText->SetKey(params.key);
        else if (rarityText)
            rarityText->SetText(params.name);
        if (rarityPlank) rarityPlank->color = rarityParams[rarity].color;
    }
    if (costText) costText->SetText(std::to_string(item->cost));
    if (adsButton) adsButton->GetSceneObject()->SetActive(item->isCanBuyForAds);
    SetIcon();
}

void ShopItem::SetIcon() {
    if (item && iconImage) iconImage->sprite = item->iconSprite;
}

void ShopItem::Open() {
    isOpened = true;
    onOpen.Invoke();
}

void ShopItem::Close() {
    isOpened = false;
    onClose.Invoke();
}

std::string ShopItem::OpenedKey(const std::string& prefName) const {
    // The prefix "Merch0" and the entry "HatCrown" give "Merch0IsItemOpenedHatCrown". Renaming an
    // asset therefore cuts it off from its stored ownership.
    return prefName + "IsItemOpened" + ItemName();
}

void ShopItem::Load(const std::string& prefName) {
    if (!item) return;
    const std::string key = OpenedKey(prefName);
    int stored = engine::Prefs::Current().GetInt(key, 0);
    if (stored != 0 && stored != 1) {
        // A tampered flag: the entry counts as not owned, the rest of the progress stands.
        engine::Log::Error(key + ": stored value " + std::to_string(stored) +
                           " is not 0 or 1; using 0");
        stored = 0;
    }
    // A default entry is owned even when its stored flag is 0 or was just rejected. Close runs for
    // the rest, so a tile that was open before is reset too.
    if (stored == 1 || IsDefault)
        Open();
    else
        Close();
}

void ShopItem::Save(const std::string& prefName) const {
    if (!item) return;
    // Ownership only ever turns on: an entry not owned here may be owned in the file (bought in
    // another run, or stored in a file this run could not read at first), and stays so.
    if (isOpened) engine::Prefs::Current().RaiseInt(OpenedKey(prefName), 1);
}

void ShopItem::Activate(bool silent) {
    onActivate.Invoke();
    // A silent activation shows the tile as selected without reporting it, so whatever the page
    // does on a tap does not run.
    if (!silent) onActivateAction.Invoke(this);
}

void ShopItem::PlayEffect() {
    if (particles) particles->Play();
}

}  // namespace game
