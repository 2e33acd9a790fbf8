#pragma once

#include <memory>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Reaction.h"
#include "engine/core/Ref.h"
#include "game/player/Holdable.h"
#include "game/player/SavedTRSData.h"

namespace engine {
class Collider;
class MeshRenderer;
class NavMeshCut;
class Outline;
class Rigidbody;
}  // namespace engine

namespace game {

class HoldableObjectType;

// Anything that can be carried, and also the places where carried things have to be put (a
// holdable object with isMission set is a mission place: an inert marker filled by an object
// of its type). Owns the object's side of every change: physics, colliders, navmesh cuts,
// outline and events when it is picked up, dropped, installed, emptied or returned.
class HoldableObject : public Holdable {
public:
    using SavedTRSData = game::SavedTRSData;

    // Layers of the colliders, set by Init.
    static constexpr int kObjectLayer = 11;
    static constexpr int kMissionLayer = 13;
    static constexpr const char* kHoldingTag = "Holding";

    // When picked up, take the saved pose instead of the computed one.
    bool useSavedTRSData = false;
    std::shared_ptr<HoldableObjectType> holdableType;  // may be unset
    // Counts as already in place from the start; never a pick-up target.
    bool installedOnStart = false;
    // On a mission place: filled. On an ordinary object: put back at its start by a guard.
    engine::Reaction onInstallObject;
    // On a mission place: emptied (also once by Init).
    engine::Reaction onRemoveObject;
    std::vector<engine::Ref<engine::Outline>> outlineRegisters;
    // Raised on the object itself when installed at a place or put back at its start.
    engine::Reaction onWasInstalled;
    engine::Reaction onHold;
    engine::Reaction onRelease;

    engine::Rigidbody* GetRigidbody() const;
    HoldableObject* InstalledObject() const;
    const SavedTRSData& StartTRSData() const { return startTRSData_; }
    const std::vector<engine::Ref<engine::Collider>>& Colliders() const { return colliders_; }
    const std::vector<engine::Ref<engine::MeshRenderer>>& Renderers() const { return renderers_; }
    const std::vector<engine::Ref<engine::NavMeshCut>>& NavMeshCuts() const { return navMeshCuts_; }
    bool IsHolding() const { return isHolding_; }

    bool IsMission() const { return isMission; }
    void SetIsMission(bool mission) { isMission = mission; }
    bool IsInstalledOnStart() const { return installedOnStart; }
    bool IsInstalled() const { return static_cast<bool>(installedObject_); }
    bool IsPathInit() const { return holdableType != nullptr; }
    bool IsPathNotInit() const { return holdableType == nullptr; }
    bool ShowHoldParams() const override { return !isMission; }

    // Once per object at level load: detaches it, lowers it onto the ground, collects its
    // parts and sets layers and tags. No clone is made; missionClone is always none.
    void Init(HoldableObject*& missionClone);
    void Hold();
    void Release();
    // On a mission place: installs obj (or empties the place when obj is none).
    void SetInstalledObject(HoldableObject* obj);
    void SetNullInstalledObject();
    void WasInstalled();
    void ReturnToStartPos();
    void SetVisibility(bool mode);
    void SetOutlineActive(bool mode);
    void SetOutlineActive(bool mode, const engine::Color& color);
    void SetCollidersTrigger(bool mode);
    void SetPosTo(HoldableObject* obj);
    void SetTRSData(const SavedTRSData& data);
    void SetSavedTRSData();
    void SaveTRSData();
    const SavedTRSData& GetSavedTRSData() const { return savedTRSData; }

    void Reflect(engine::FieldVisitor& v) override;

private:
    SavedTRSData savedTRSData;
    bool isMission = false;

    engine::Ref<engine::Rigidbody> rigidbody_;
    engine::Ref<HoldableObject> installedObject_;
    SavedTRSData startTRSData_;
    std::vector<engine::Ref<engine::Collider>> colliders_;
    std::vector<engine::Ref<engine::MeshRenderer>> renderers_;
    std::vector<engine::Ref<engine::NavMeshCut>> navMeshCuts_;
    bool isHolding_ = false;
};

}  // namespace game
