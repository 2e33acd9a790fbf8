#include "game/player/HoldController.h"

#include <exception>

#include "engine/core/Reflection.h"
#include "engine/input/Input.h"
#include "game/core/EventManager.h"
#include "game/player/Holder.h"

namespace game {

void HoldController::Awake() {
    holder_ = GetComponent<Holder>();
    if (EventManager* bus = EventManager::Instance()) {
        bus->AddListener("OnWin", EventManager::PlainListener(this, &HoldController::OnWin));
        listening_ = true;
    }
}

void HoldController::OnDisable() {
    if (!listening_) return;
    listening_ = false;
    try {
        if (EventManager* bus = EventManager::Instance())
            bus->RemoveListener("OnWin", EventManager::PlainListener(this, &HoldController::OnWin));
    } catch (const std::exception&) {
        // Already gone (the bus was rebuilt); nothing to take back.
    }
}

void HoldController::Update() {
    Holder* holder = holder_.Get();
    if (!holder) return;
    if (!engine::Input::GetMouseButtonUp(0) && !engine::Input::GetKey(engine::KeyCode::Space))
        return;
    if (holder->IsHolding())
        holder->Release(false);
    else
        holder->Hold();
}

void HoldController::OnWin() {
    SetEnabled(false);
}

TIPTOE_COMPONENT(HoldController);

}  // namespace game
