#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Delegate.h"
#include "engine/core/Reaction.h"
#include "engine/core/Reflection.h"

namespace engine {
class Animator;
class Button;
class Image;
class ParticleSystem;
class Text;
}  // namespace engine

namespace game {

class ShopItemScriptable;

// One tile of a shop page: shows a catalogue entry (icon, rarity, price), knows whether the
// player owns it, and reports a tap to its page.
class ShopItem : public engine::Behaviour {
public:
    struct RarityParams {
        engine::Color color{1, 1, 1, 1};
        std::string name;  // shown as it is when there is no key
        std::string key;   // a key of the language table
        void Reflect(engine::FieldVisitor& v);
    };

    bool IsDefault = false;  // copied from the entry by Init
    engine::Ref<engine::Image> iconImage;
    std::shared_ptr<ShopItemScriptable> item;
    engine::Ref<engine::Text> rarityText;
    engine::Ref<engine::Text> costText;      // optional
    engine::Ref<engine::Button> adsButton;   // optional
    engine::Ref<engine::Animator> anim;      // the tile's own when not set
    std::vector<RarityParams> rarityParams;  // indexed by rarity value
    engine::Ref<engine::Image> rarityPlank;
    engine::Reaction onOpen, onClose;  // became owned / not owned
    bool isOpened = false;
    engine::CallbackList<ShopItem*> onActivateAction;  // wired by the page
    engine::Reaction onActivate, onDisactivate;        // shown as selected / not selected
    // Lit by the unlock roulette without moving (reduced motion) / no longer lit.
    engine::Reaction onLit, onUnlit;
    engine::Ref<engine::ParticleSystem> particles;  // optional, played on purchase

    // Name of the entry shown ("" without one).
    const std::string& ItemName() const;
    void Init();
    void SetIcon();
    void Open();
    void Close();
    // Owned when the stored flag is 1 or the entry is a default one.
    void Load(const std::string& prefName);
    void Save(const std::string& prefName) const;
    std::string OpenedKey(const std::string& prefName) const;
    void Activate(bool silent);
    void Activate() { Activate(false); }  // the tile's click
    void Disactivate() { onDisactivate.Invoke(); }
    void OnOpen() { onOpen.Invoke(); }
    void OnClose() { onClose.Invoke(); }
    void OnActivate() { onActivate.Invoke(); }
    void OnDisactivate() { onDisactivate.Invoke(); }
    void PlayEffect();

    void Reflect(engine::FieldVisitor& v) override;
    void Awake() override;
};

}  // namespace game
