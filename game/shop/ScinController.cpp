/*
 * Shows a look by switching the scene objects of the listed elements on or off, then tells
 * listeners through onSkinChange. No choice is remembered here; the active objects are the only
 * state.
 */
#include "game/shop/ScinController.h"

#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "game/shop/ScinElement.h"
#include "game/shop/ShopItemScriptable.h"

namespace game {

TIPTOE_COMPONENT(ScinController);
TIPTOE_METHOD(ScinController, SetRandomScin);

void ScinController::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("scinType", scinType);
    v("scins", scins);
    v("setRandomScinOnStart", setRandomScinOnStart);
    v("onSkinChange", onSkinChange);
}

void ScinController::Start() {
    if (setRandomScinOnStart) SetRandomScin();
}

void ScinController::SetScin(ShopItemScriptable* scin, bool /*isOpened*/) {
    // A null entry keeps the present look and raises no onSkinChange.
    if (!scin) return;
    for (const auto& element : scins)
        if (element) element->GetSceneObject()->SetActive(element->item.get() == scin);
    onSkinChange.Invoke();
}

void ScinController::SetRandomScin() {
    const int count = static_cast<int>(scins.size());
    if (count > 0) {
        const int shown = engine::Random::Range(0, count);
        for (int i = 0; i < count; ++i)
            if (scins[i]) scins[i]->GetSceneObject()->SetActive(i == shown);
    }
    // Raised even when the list is empty and nothing was switched.
    onSkinChange.Invoke();
}

}  // namespace game
