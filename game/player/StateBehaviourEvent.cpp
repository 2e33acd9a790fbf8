/*
 * Passes an animator state's exit on to onExitState, dropping the callback's arguments.
 */
#include "game/player/StateBehaviourEvent.h"

namespace game {

TIPTOE_STATE_BEHAVIOUR(StateBehaviourEvent);

void StateBehaviourEvent::OnStateExit(engine::Animator& /*animator*/,
                                      const engine::AnimatorStateInfo& /*state*/, int /*layer*/) {
    onExitState.Invoke();
}

}  // namespace game
