#include "game/interactables/Door.h"

#include <algorithm>

#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Rigidbody.h"
#include "game/interactables/Activator.h"
#include "game/player/HoldableObject.h"

namespace game {

TIPTOE_COMPONENT(Door);
TIPTOE_REQUIRED_REFERENCES(Door, "joint", "rigid", "collider");
TIPTOE_METHOD(Door, SetActive);

void Door::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("holdable", holdable);
    v("joint", joint);
    v("rigid", rigid);
    v("collider", collider);
    v("activator", activator);
    v("lockedLook", lockedLook);
}

// The leaf is the rigid body's object (the door's own object when no body is set).
static engine::Transform* LeafOf(const Door& door) {
    if (engine::Rigidbody* body = door.rigid.Get()) return body->GetTransform();
    return door.GetTransform();
}

void Door::Start() {
    GetSceneObject()->SetLayer(kDoorLayer);
    startData = SavedTRSData(LeafOf(*this));
    IsCanOpen.onAllow.Add({[this] { SetActive(true); }, this});
    IsCanOpen.onDisallow.Add({[this] { SetActive(false); }, this});

    if (Activator* gate = activator.Get()) {
        gate->IsShow.onAllow.Add({[this] { SetHeldShut(false); }, this});
        gate->IsShow.onDisallow.Add({[this] { SetHeldShut(true); }, this});
        // The places may have reported empty before this door started.
        SetHeldShut(!gate->IsShow.IsAllow());
    } else if (engine::SceneObject* look = lockedLook.Get()) {
        look->SetActive(false);  // a gate that nothing opens is an ordinary door
    }

    HoldableObject* owner = holdable.Get();
    if (!owner) return;
    owner->onHold.AddListener({[this] { OnHolableHold(); }, this});
    owner->onWasInstalled.AddListener({[this] { OnHolableWasInstalled(); }, this});
    if (owner->IsMission()) {
        // A door that stands for a mission place never swings: it is scenery.
        SetActive(false);
        SetEnabled(false);
        if (engine::Collider* c = collider.Get()) c->SetEnabled(false);
        if (engine::Rigidbody* body = rigid.Get()) body->isKinematic = true;
    }
}

void Door::OnHolableHold() {
    engine::Transform* leaf = LeafOf(*this);
    startData.LoadData(leaf);
    if (engine::Rigidbody* body = rigid.Get()) {
        body->velocity = {0, 0, 0};
        body->angularVelocity = {0, 0, 0};
    }
    if (isDoorInstalled) {
        IsCanOpen.Disallow(this);
        isDoorInstalled = false;
    }
}

void Door::OnHolableWasInstalled() {
    // Only a door that locked itself for its holdable takes that request back; an install
    // while it stood in place would otherwise lift a blocked door's own request.
    if (isDoorInstalled) return;
    isDoorInstalled = true;
    IsCanOpen.Allow(this);
}

// The gate's request has its own requester, apart from the door's own ones.
void Door::SetHeldShut(bool shut) {
    if (engine::SceneObject* look = lockedLook.Get()) look->SetActive(shut);
    if (shut == isHeldShut) return;
    isHeldShut = shut;
    if (shut) {
        if (engine::Rigidbody* body = rigid.Get()) body->angularVelocity = {0, 0, 0};
        IsCanOpen.Disallow(&isHeldShut);
    } else {
        IsCanOpen.Allow(&isHeldShut);
    }
}

void Door::SetIsDoorBlock(bool value) {
    isDoorBlock = value;
    if (value) GetSceneObject()->SetLayer(kDoorLayer);
}

void Door::SetActive(bool mode) {
    engine::Rigidbody* body = rigid.Get();
    if (mode) {
        if (body) body->ClearConstraints();
        GetSceneObject()->SetLayer(kDoorLayer);
    } else {
        if (body) body->FreezeRotation(true);
        GetSceneObject()->SetLayer(kLockedLayer);
    }
}

void Door::Update() {
    HoldableObject* owner = holdable.Get();
    if (owner && owner->IsHolding()) return;
    if (isDoorBlock || collidedSceneObjects.empty()) return;
    engine::HingeJoint* hinge = joint.Get();
    if (!hinge || !hinge->useLimits) return;
    const float angle = hinge->Angle();
    if (angle >= hinge->limits.max || angle <= hinge->limits.min) {
        IsCanOpen.Disallow(this);
        SetIsDoorBlock(true);
    }
}

void Door::OnCollisionEnter(const engine::Collision& collision) {
    if (collision.sceneObject) collidedSceneObjects.emplace_back(collision.sceneObject);
}

void Door::OnCollisionExit(const engine::Collision& collision) {
    auto it = std::find_if(collidedSceneObjects.begin(), collidedSceneObjects.end(),
                           [&](const auto& ref) { return ref.Get() == collision.sceneObject; });
    if (it != collidedSceneObjects.end()) collidedSceneObjects.erase(it);
    if (collidedSceneObjects.empty() && isDoorBlock) {
        IsCanOpen.Allow(this);
        isDoorBlock = false;
    }
}

}  // namespace game
