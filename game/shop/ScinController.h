#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reaction.h"
#include "engine/core/Reflection.h"

namespace game {

class ScinElement;
class ShopItemScriptable;

// Switches a character between its alternative looks of one category: exactly one of `scins`
// is shown. The shop drives it with the entry selected on a page of the same `scinType`; a
// guard can instead put on a random look when it starts.
class ScinController : public engine::Behaviour {
public:
    std::string scinType;
    std::vector<engine::Ref<ScinElement>> scins;
    bool setRandomScinOnStart = false;
    engine::Reaction onSkinChange;

    // Shows the element that carries `scin` (none when no element does). `isOpened` is
    // accepted for the shop page's callback and ignored.
    void SetScin(ShopItemScriptable* scin, bool isOpened);
    void SetRandomScin();

    void Reflect(engine::FieldVisitor& v) override;
    void Start() override;
    // A destroyed controller counts as disabled, so the shop's wiring skips it.
    void OnDestroy() override { SetEnabled(false); }
};

}  // namespace game
