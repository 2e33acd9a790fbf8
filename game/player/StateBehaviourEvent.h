#pragma once

// Put on a state of an animator controller ("behaviours": [ { "type": "StateBehaviourEvent" } ])
// to hear when that state has been left; every animator has its own copy, found with
// Animator::GetBehaviour<StateBehaviourEvent>().

#include "engine/anim/StateMachineBehaviour.h"
#include "engine/core/Delegate.h"

namespace game {

class StateBehaviourEvent : public engine::StateMachineBehaviour {
public:
    void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state,
                     int layer) override;

    engine::CallbackList<> onExitState;
};

}  // namespace game
