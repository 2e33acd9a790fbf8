/*
 * Keeps one entry for each registered animator and, on each Animate() call, evaluates those active
 * and enabled, with dt or the unscaled frame time by their updateMode. Entries are Refs, tested
 * before use.
 */
#include "engine/anim/AnimationSystem.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/Runtime.h"

namespace engine {

void AnimationSystem::Register(Animator* animator) {
    if (std::find(animators_.begin(), animators_.end(), animator) == animators_.end())
        animators_.emplace_back(animator);
}

void AnimationSystem::Unregister(Animator* animator) {
    // Entries that have gone null are dropped along the way.
    std::erase_if(animators_, [&](const Ref<Animator>& a) { return !a || a == animator; });
}

void AnimationSystem::Animate(float dt) {
    const float unscaled = GetRuntime().GetTime().unscaledDeltaTime;
    // Event handlers may enable, disable or destroy animators: walk a snapshot.
    snapshot_ = animators_;
    for (const Ref<Animator>& a : snapshot_)
        if (a && a->IsActiveAndEnabled())
            a->Evaluate(a->updateMode == Animator::UpdateMode::UnscaledTime ? unscaled : dt);
}

}  // namespace engine
