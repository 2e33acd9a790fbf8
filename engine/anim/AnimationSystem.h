#pragma once

#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Subsystem.h"

namespace engine {

class Animator;

// Steps every enabled Animator in the animate phase of the frame (after Update and the
// routines, before LateUpdate), in the order they were enabled. Animators register in OnEnable
// and leave in OnDisable. An animator whose updateMode is UnscaledTime steps by real time, so it
// goes on while the game is paused.
class AnimationSystem : public Subsystem {
public:
    using Subsystem::Subsystem;
    void Register(Animator* animator);
    void Unregister(Animator* animator);
    size_t Count() const { return animators_.size(); }
    void Animate(float dt) override;

private:
    std::vector<Ref<Animator>> animators_;
    std::vector<Ref<Animator>> snapshot_;  // reused every frame
};

}  // namespace engine
