#include "game/player/HoldController.h"

#include <exception>

#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/ui/UISystem.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/player/Holder.h"
#include "game/player/ObjectsSelector.h"

namespace game {

void HoldController::Awake() {
    holder_ = GetComponent<Holder>();
    if (EventManager* bus = EventManager::Instance()) {
        bus->AddListener(events::OnWin, EventManager::PlainListener(this, &HoldController::OnWin));
        listening_ = true;
    }
}

void HoldController::OnDisable() {
    if (!listening_) return;
    listening_ = false;
    try {
        if (EventManager* bus = EventManager::Instance())
            bus->RemoveListener(events::OnWin,
                                EventManager::PlainListener(this, &HoldController::OnWin));
    } catch (const std::exception&) {
        // Already gone (the bus was rebuilt); nothing to take back.
    }
}

void HoldController::Update() {
    Holder* holder = holder_.Get();
    if (!holder) return;
    if (!Tapped()) return;
    if (holder->IsHolding())
        holder->Release(false);
    else
        holder->HoldShown(ShownTarget());
}

// The object the holder's highlight outlines now: what the player saw when tapping.
HoldableObject* HoldController::ShownTarget() const {
    for (ObjectsSelector* selector : GetSceneObject()->GetComponents<ObjectsSelector>())
        if (selector->SeeHoldable() == holder_.Get()) return selector->NowSeeHoldable();
    return nullptr;
}

bool HoldController::Tapped() {
    engine::Runtime* rt = engine::Runtime::Current();
    if (rt && rt->GetPause().IsPaused()) return false;
    // A key counts once, on the frame it goes down: a held key is one request, not one a frame.
    // A press and release inside one frame still read as down in that frame.
    if (engine::Input::GetKeyDown(engine::KeyCode::Space)) return true;
    if (!engine::Input::GetMouseButtonUp(0)) return false;
    // Lifting the thumb anywhere picks up or puts down, but not a release that was a
    // button's or the shop's.
    auto* ui = rt ? rt->Find<engine::UISystem>() : nullptr;
    return !(ui && ui->ReleaseTakenByUI());
}

void HoldController::OnWin() {
    SetEnabled(false);
}

TIPTOE_COMPONENT(HoldController);

}  // namespace game
