#pragma once

// Components: the units of behaviour attached to scene objects.
//
// Lifecycle, as the runtime calls it (see Runtime.h for the whole frame):
//   Awake       once, when the component's object is first active in a scene (at creation if it
//               is active then), even if the component is disabled.
//   OnEnable    every time the component becomes enabled on an active object (after Awake).
//   Start       once, at the start of the first frame in which it is enabled and active.
//   Update      every frame after physics, for started, enabled components of active objects,
//               in creation order. Opt-in: the base version tells the runtime it is not needed.
//   LateUpdate  every frame after animators; opt-in like Update.
//   OnDisable   when it stops being enabled and active (switched off, disabled, destroyed).
//   OnDestroy   at the end of the frame in which it (or its object) was destroyed.
// Trigger and collision hooks run inside the physics steps. Application focus, pause and quit
// reach every awake component. Components do no work in their constructors: templates build
// copies of them that are never awoken.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {

class SceneObject;
class Transform;
class Collider;
struct Collision;
class FieldVisitor;
class Asset;
class Scene;

class Component : public Object {
public:
    Component();
    ~Component() override;

    SceneObject* GetSceneObject() const { return owner_; }
    Transform* GetTransform() const;
    Scene* GetScene() const;
    const std::string& GetName() const;
    // The name it was registered under (TIPTOE_COMPONENT), e.g. "Character".
    std::string_view TypeName() const;
    // The number of its dynamic class for ComponentCast, handed out on first use.
    int ClassSlot() const { return classSlot_ >= 0 ? classSlot_ : AssignClassSlot(); }

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    // Components without a switch (Transform) are always enabled.
    virtual bool IsEnabled() const { return true; }
    bool IsActiveAndEnabled() const;
    bool IsDestroyed() const { return destroyQueued_; }

    // Field declarations for loading, cloning, the editor and diagnostics. Call the base first.
    virtual void Reflect(FieldVisitor& visitor);
    // Copies state that is not a reflected field, right after the fields of a clone were copied.
    virtual void CopyExtraFrom(const Component& /*source*/) {}

    // Timed routines owned by this component; they stop when its object is switched off or
    // destroyed. Starting one runs it at once up to its first wait.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Keeps an asset alive for as long as this component lives (templates named by references).
    void PinAsset(std::shared_ptr<Asset> asset);
    const std::vector<std::shared_ptr<Asset>>& PinnedAssets() const { return pinned_; }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() { wantsUpdate_ = false; }
    virtual void LateUpdate() { wantsLateUpdate_ = false; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider* /*other*/) {}
    virtual void OnTriggerExit(Collider* /*other*/) {}
    // The layers (bit n = layer n) whose colliders the trigger hooks above react to. A
    // component that overrides them overrides this too: the physics world tests a trigger
    // against another collider only when a hook on one side listens to the other's layer.
    virtual std::uint32_t TriggerLayers() const { return 0; }
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnCollisionExit(const Collision& /*collision*/) {}
    virtual void OnApplicationFocus(bool /*hasFocus*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

protected:
    // For Behaviour: switches the enabled flag and runs OnEnable/OnDisable as needed.
    void ApplyEnabledChange();

private:
    friend class SceneObject;
    friend class Scene;
    friend class Runtime;

    enum ListSlot { kAll, kStart, kSlotCount };

    int AssignClassSlot() const;

    SceneObject* owner_ = nullptr;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledNotified_ = false;  // OnEnable ran and OnDisable has not run since
    bool wantsUpdate_ = true;
    bool wantsLateUpdate_ = true;
    bool destroyQueued_ = false;
    int slots_[kSlotCount] = {-1, -1};
    mutable int classSlot_ = -1;
    std::vector<std::shared_ptr<Asset>> pinned_;
};

// A component with an enabled switch.
class Behaviour : public Component {
public:
    bool IsEnabled() const override { return enabled_; }
    void SetEnabled(bool enabled);
    void Reflect(FieldVisitor& visitor) override;

private:
    bool enabled_ = true;
};

}  // namespace engine

#include "engine/core/ComponentCast.h"
#include "engine/core/SceneObject.h"

namespace engine {

template <class T>
T* Component::GetComponent() const {
    return owner_ ? owner_->template GetComponent<T>() : nullptr;
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner_ ? owner_->template GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
    return owner_ ? owner_->template GetComponentInParent<T>(includeInactive) : nullptr;
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return owner_ ? owner_->template GetComponentsInChildren<T>(includeInactive)
                  : std::vector<T*>{};
}

}  // namespace engine
