#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/RuntimeAnimatorController.h"

namespace engine {

struct AnimationClipOverride {
    std::string original;  // name of a clip of the base controller
    std::shared_ptr<AnimationClip> clip;
    void Reflect(FieldVisitor& v) {
        v("original", original);
        v("clip", clip);
    }
};

// A base controller's state machine with some clips swapped by name: a skin or a gun brings
// its own walk without a machine of its own. An Animator switched between a controller and
// its overrides keeps its state, parameters and state behaviours.
//
//   { "type": "AnimatorOverrideController", "controller": "@Animations/Guard",
//     "overrides": [ { "original": "Walk", "clip": "@Animations/Clips/RifleWalk" } ] }
class AnimatorOverrideController : public RuntimeAnimatorController {
public:
    std::shared_ptr<AnimatorController> controller;
    std::vector<AnimationClipOverride> overrides;

    void Reflect(FieldVisitor& v) override;
    const AnimatorController& Machine() const override;
    std::shared_ptr<AnimationClip> ClipOf(const AnimatorState& state) const override;
    void Validate(const std::string& file, const std::string& where);
};

}  // namespace engine
