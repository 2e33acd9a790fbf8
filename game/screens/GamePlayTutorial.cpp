/*
 * Moves a pair of guide arrows along with two events from the bus. Awake registers both handlers
 * and shows the first arrow; the player's pick-up swaps it for the second, and an installation
 * hides that one. Each step also runs a reaction. OnDestroy takes the registrations back.
 */
#include "game/screens/GamePlayTutorial.h"

#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/player/Character.h"
#include "game/player/HoldableObject.h"
#include "game/player/Holder.h"

namespace game {

TIPTOE_COMPONENT(GamePlayTutorial);

void GamePlayTutorial::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("arrowFrom", arrowFrom);
    v("arrowTo", arrowTo);
    v("onGetObject", onGetObject);
    v("onInstallObject", onInstallObject);
}

void GamePlayTutorial::Awake() {
    if (EventManager* bus = EventManager::Instance()) {
        auto removeGet = bus->AddListener<HolderObjectPair>(events::OnGetObject, this,
                                                            &GamePlayTutorial::OnGetObject);
        auto removeInstall = bus->AddListener<HoldableObject*>(events::OnWasInstalled, this,
                                                               &GamePlayTutorial::OnInstallObject);
        // Both removers are copied into one function, so OnDestroy can undo the registrations in
        // one call. They are bound to this object, and an event arriving after its destruction
        // would otherwise reach a dead handler.
        removeEvents = [removeGet, removeInstall] {
            removeGet();
            removeInstall();
        };
    }
    if (arrowFrom) arrowFrom->SetActive(true);
    if (arrowTo) arrowTo->SetActive(false);
}

void GamePlayTutorial::OnDestroy() {
    if (removeEvents) removeEvents();
    removeEvents = nullptr;
}

void GamePlayTutorial::OnGetObject(HolderObjectPair holdData) {
    Character* who = holdData.holder ? holdData.holder->character.Get() : nullptr;
    // A pair without a holder, or a holder without a character, is ignored just like a pick-up by
    // a character the player does not control.
    if (!who || who->GetControlType() != Character::ControlType::player) return;
    if (arrowFrom) arrowFrom->SetActive(false);
    if (arrowTo) arrowTo->SetActive(true);
    onGetObject.Invoke();
}

void GamePlayTutorial::OnInstallObject(HoldableObject*) {
    if (arrowTo) arrowTo->SetActive(false);
    onInstallObject.Invoke();
}

}  // namespace game
