#pragma once

// Attaches an object to a bone of a character's skeleton (a hat on the head, a torch in the
// hand), keeping its world pose, optionally then putting it at a recorded pose relative to the
// bone.

namespace engine {
class Animator;
}

#include "engine/anim/HumanBodyBones.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/player/SavedTRSData.h"

namespace game {

class BoneChild : public engine::Behaviour {
public:
    void SetToBoneChild(engine::Animator* animator);
    // With `anim`.
    void SetToBoneChild();

    void Reflect(engine::FieldVisitor& v) override;
    void Start() override;

    engine::HumanBodyBones bone = engine::HumanBodyBones::Hips;
    bool setOnStart = true;
    bool useTRSData = false;
    SavedTRSData trsData;
    engine::Ref<engine::Animator> anim;
};

}  // namespace game
