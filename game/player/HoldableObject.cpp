/*
 * Carries out the object's side of being picked up, dropped, installed and sent back. Init has to
 * run first, since it fills the body reference and the part lists that the other steps work
 * through. Hold and Release then switch the body, the colliders and the navmesh cuts between
 * carried and free, and announce the change. A mission place hides itself when SetInstalledObject
 * fills it and listens to the installed object's onHold, so that picking the object up again
 * empties the place and shows it.
 */
#include "game/player/HoldableObject.h"

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshCut.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Outline.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/player/HoldableObjectType.h"

namespace game {

namespace {

void SetKinematic(engine::Rigidbody* body, bool kinematic) {
    if (body) body->isKinematic = kinematic;
}

}  // namespace

engine::Rigidbody* HoldableObject::GetRigidbody() const {
    return rigidbody_.Get();
}

HoldableObject* HoldableObject::InstalledObject() const {
    return installedObject_.Get();
}

void HoldableObject::Init(HoldableObject*& missionClone) {
    engine::Transform* t = GetTransform();
    t->SetParent(nullptr, true);
    engine::Vector3 p = t->Position();
    // Only the height changes: an object placed at (3, 1.2, 5) starts at (3, 0, 5).
    t->SetPosition({p.x, 0, p.z});

    rigidbody_ = GetComponent<engine::Rigidbody>();
    if (engine::Rigidbody* body = rigidbody_.Get()) {
        body->FreezeRotation(true);
        body->isKinematic = true;
    } else {
        // Without a body the object still works as a static marker, never as a falling one.
        engine::Log::Error("HoldableObject on '" + GetSceneObject()->GetName() +
                           "': no Rigidbody on its own object");
    }

    // The lists are emptied before they are filled, so a repeated call does not enter a part
    // twice.
    colliders_.clear();
    GetSceneObject()->SetTag(kHoldingTag);
    for (engine::Collider* c : GetComponentsInChildren<engine::Collider>()) {
        colliders_.emplace_back(c);
        c->GetSceneObject()->SetTag(kHoldingTag);
    }
    renderers_.clear();
    for (engine::MeshRenderer* r : GetComponentsInChildren<engine::MeshRenderer>())
        renderers_.emplace_back(r);
    navMeshCuts_.clear();
    for (engine::NavMeshCut* n : GetComponentsInChildren<engine::NavMeshCut>())
        navMeshCuts_.emplace_back(n);

    missionClone = nullptr;

    if (isMission) {
        // Already in place from the start: an ordinary object, not a place to fill.
        if (installedOnStart) isMission = false;
        // Runs even when the flag has just been cleared, so onRemoveObject is raised in both
        // cases.
        SetInstalledObject(nullptr);
    }

    // Read after the step above: a place that is filled from the start gets layer 11, an open one
    // 13.
    const int layer = isMission ? kMissionLayer : kObjectLayer;
    for (const auto& c : colliders_)
        if (c) c->GetSceneObject()->SetLayer(layer);

    // Taken last, so ReturnToStartPos leads to the lowered position on the ground.
    startTRSData_ = SavedTRSData(t);
}

void HoldableObject::Hold() {
    if (isHolding_) return;
    SetKinematic(GetRigidbody(), true);
    // Set before onHold runs, so listeners already see IsHolding() as true.
    isHolding_ = true;
    SetCollidersTrigger(true);
    onHold.Invoke();
}

void HoldableObject::Release() {
    if (!isHolding_) return;
    engine::Rigidbody* body = GetRigidbody();
    SetKinematic(body, false);
    GetTransform()->SetParent(nullptr, true);
    // The object starts its fall from rest, whatever speed the body had before.
    if (body) body->velocity = {0, 0, 0};
    isHolding_ = false;
    SetCollidersTrigger(false);
    onRelease.Invoke();
}

void HoldableObject::SetCollidersTrigger(bool mode) {
    for (const auto& c : colliders_)
        if (c) c->isTrigger = mode;
    // The cuts go the opposite way: a carried object cuts no hole in the navmesh, a free one does.
    for (const auto& n : navMeshCuts_)
        if (n) n->SetEnabled(!mode);
}

void HoldableObject::SetInstalledObject(HoldableObject* obj) {
    const engine::Delegate<void()> emptyPlace(this, &HoldableObject::SetNullInstalledObject);
    // Without this removal, picking up the previous object later would empty the place although
    // another object fills it by then.
    if (HoldableObject* previous = installedObject_.Get())
        previous->onHold.RemoveListener(emptyPlace);
    installedObject_ = obj;
    if (obj) {
        obj->SetPosTo(this);
        // Release has made the body dynamic, so an object just dropped would fall away from the
        // place.
        SetKinematic(obj->GetRigidbody(), true);
        obj->onHold.AddListener(emptyPlace);
        obj->WasInstalled();
        GetSceneObject()->SetActive(false);
        onInstallObject.Invoke();
    } else {
        GetSceneObject()->SetActive(true);
        onRemoveObject.Invoke();
    }
}

void HoldableObject::SetNullInstalledObject() {
    SetInstalledObject(nullptr);
}

void HoldableObject::WasInstalled() {
    onWasInstalled.Invoke();
    Raise(events::OnWasInstalled, this);
}

// Leaves a kinematic body, solid colliders and enabled cuts, then reports through the same two
// events as an installation at a place.
void HoldableObject::ReturnToStartPos() {
    SetTRSData(startTRSData_);
    SetKinematic(GetRigidbody(), true);
    SetCollidersTrigger(false);
    WasInstalled();
}

void HoldableObject::SetVisibility(bool mode) {
    GetSceneObject()->SetActive(mode);
}

void HoldableObject::SetOutlineActive(bool mode) {
    SetOutlineActive(mode, engine::Color::White());
}

void HoldableObject::SetOutlineActive(bool mode, const engine::Color& color) {
    for (const auto& ref : outlineRegisters) {
        engine::Outline* outline = ref.Get();
        if (!outline) continue;
        outline->SetEnabled(mode);
        // Written when switching off too, so the overload without a colour leaves white behind.
        outline->outlineColor = color;
        outline->Refresh();
    }
}

void HoldableObject::SetPosTo(HoldableObject* obj) {
    if (!obj) return;
    engine::Transform* other = obj->GetTransform();
    GetTransform()->SetPositionAndRotation(other->Position(), other->Rotation());
}

void HoldableObject::SetTRSData(const SavedTRSData& data) {
    data.LoadData(GetTransform());
}

void HoldableObject::SetSavedTRSData() {
    SetTRSData(savedTRSData);
}

void HoldableObject::SaveTRSData() {
    savedTRSData = SavedTRSData(GetTransform());
    // From now on Holder::PerformHold applies this pose instead of computing one from the offsets.
    useSavedTRSData = true;
}

void HoldableObject::Reflect(engine::FieldVisitor& v) {
    Holdable::Reflect(v);
    v("useSavedTRSData", useSavedTRSData);
    v("savedTRSData", savedTRSData);
    v("holdableType", holdableType);
    v("isMission", isMission);
    v("installedOnStart", installedOnStart);
    v("onInstallObject", onInstallObject);
    v("onRemoveObject", onRemoveObject);
    v("outlineRegisters", outlineRegisters);
    v("onWasInstalled", onWasInstalled);
    v("onHold", onHold);
    v("onRelease", onRelease);
}

TIPTOE_COMPONENT(HoldableObject);
TIPTOE_METHOD(HoldableObject, SetVisibility);
TIPTOE_METHOD(HoldableObject, SetNullInstalledObject);
TIPTOE_METHOD(HoldableObject, ReturnToStartPos);
TIPTOE_METHOD(HoldableObject, WasInstalled);

}  // namespace game
