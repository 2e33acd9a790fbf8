/*
 * Passes a hold on to the current Runtime's pause, and records it only when there is a Runtime to
 * ask.
 */
#include "game/core/ModalPause.h"

#include "engine/core/GamePause.h"
#include "engine/core/Runtime.h"

namespace game {

void ModalPause::Hold(bool hold) {
    if (hold == held_) return;
    engine::Runtime* rt = engine::Runtime::Current();
    if (!rt) return;
    held_ = hold;
    if (hold)
        rt->GetPause().Pause(owner_);
    else
        rt->GetPause().Unpause(owner_);
}

}  // namespace game
