/*
 * Hangs its object on a bone of an animated character, at start when setOnStart is set or whenever
 * SetToBoneChild is called. The overload without arguments uses the stored animator, while the
 * other accepts a different one for the same bone.
 */
#include "game/player/BoneChild.h"

#include "engine/anim/Animator.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"

namespace game {

TIPTOE_COMPONENT(BoneChild);

void BoneChild::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("bone", bone);
    v("setOnStart", setOnStart);
    v("useTRSData", useTRSData);
    v("trsData", trsData);
    v("anim", anim);
}

void BoneChild::Start() {
    if (setOnStart) SetToBoneChild(anim.Get());
}

void BoneChild::SetToBoneChild() {
    SetToBoneChild(anim.Get());
}

void BoneChild::SetToBoneChild(engine::Animator* animator) {
    engine::Transform* target = animator ? animator->GetBoneTransform(bone) : nullptr;
    // Without an animator or that bone the object stays where it is.
    if (!target) return;
    GetTransform()->SetParent(target, true);
    // The saved pose is loaded after the parent change so that it has the last word on the
    // object's placement.
    if (useTRSData) trsData.LoadData(GetTransform());
}

}  // namespace game
