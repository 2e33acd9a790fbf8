/*
 * Answers a component's questions through its owning object and scene, and keeps OnEnable and
 * OnDisable in step with its real state. Without an owner the getters give null or an empty name.
 * Routines live in the runtime, reached through the scene and tied to the component passed along.
 * SetEnabled stores the flag first, then ApplyEnabledChange decides which hook runs.
 */
#include "engine/core/Component.h"

#include <typeindex>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace engine {

Component::Component() = default;
Component::~Component() = default;

Transform* Component::GetTransform() const {
    return owner_ ? owner_->GetTransform() : nullptr;
}
Scene* Component::GetScene() const {
    return owner_ ? owner_->GetScene() : nullptr;
}

const std::string& Component::GetName() const {
    // Static, so the returned reference stays valid when there is no owner.
    static const std::string none;
    return owner_ ? owner_->GetName() : none;
}

std::string_view Component::TypeName() const {
    return TypeRegistry::NameOf(typeid(*this));
}

int Component::AssignClassSlot() const {
    classSlot_ = detail::ClassSlot(typeid(*this));
    return classSlot_;
}

int detail::ClassSlot(const std::type_info& type) {
    static std::unordered_map<std::type_index, int> slots;
    // The size is read before the insertion, so the third new class gets 2; emplace leaves the
    // number of a known class as it was.
    return slots.emplace(type, static_cast<int>(slots.size())).first->second;
}

bool Component::IsActiveAndEnabled() const {
    return owner_ && owner_->ActiveInHierarchy() && IsEnabled() && !destroyQueued_;
}

void Component::Reflect(FieldVisitor&) {}

RoutineHandle Component::StartRoutine(Routine routine) {
    Scene* scene = GetScene();
    // A non-null scene implies an owner, which makes the unchecked owner_ access here valid.
    if (!scene || !owner_->ActiveInHierarchy() || destroyQueued_) {
        Log::Error("Cannot start a routine on '" + GetName() + "': its object is inactive");
        return {};
    }
    return scene->GetRuntime().Routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    if (Scene* scene = GetScene()) scene->GetRuntime().Routines().Stop(handle);
}

void Component::StopAllRoutines() {
    if (Scene* scene = GetScene()) scene->GetRuntime().Routines().StopAll(this);
}

void Component::PinAsset(std::shared_ptr<Asset> asset) {
    if (!asset) return;
    for (auto& p : pinned_)
        if (p == asset) return;
    pinned_.push_back(std::move(asset));
}

void Component::ApplyEnabledChange() {
    if (!owner_ || !owner_->GetScene() || !awoken_ || destroyQueued_) return;
    bool shouldRun = IsEnabled() && owner_->ActiveInHierarchy();
    Scene* scene = owner_->GetScene();
    if (shouldRun && !enabledNotified_) {
        // The flag is set before the hook runs, so a SetEnabled(false) made inside OnEnable
        // already finds it set and runs OnDisable.
        enabledNotified_ = true;
        if (!started_) scene->AddToList(this, kStart);
        OnEnable();
    } else if (!shouldRun && enabledNotified_) {
        enabledNotified_ = false;
        OnDisable();
    }
}

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    ApplyEnabledChange();
}

void Behaviour::Reflect(FieldVisitor& v) {
    Component::Reflect(v);
    v("enabled", enabled_);
}

}  // namespace engine
