#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Component;
class Transform;
class Scene;

// Defined in ComponentCast.h (which Component.h includes).
template <class T, class C>
T* ComponentCast(C* c);

// A named node of the scene: it owns its components (the Transform first) and its children.
// An object outside any scene (a template's copy, Scene == nullptr) never runs a lifecycle hook.
class SceneObject : public Object {
public:
    // Makes an object in the current runtime's scene (under `parent` when given).
    static SceneObject* Create(std::string name = "SceneObject", Transform* parent = nullptr);
    // Makes a detached object that belongs to no scene (for templates and tools).
    static std::unique_ptr<SceneObject> CreateDetached(std::string name);
    ~SceneObject() override;

    Transform* GetTransform() const { return transform_; }
    Scene* GetScene() const { return scene_; }
    SceneObject* Parent() const { return parent_; }
    const std::vector<std::unique_ptr<SceneObject>>& Children() const { return children_; }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    int Layer() const { return layer_; }
    void SetLayer(int layer);  // 0..31
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    bool IsDestroyed() const { return destroyQueued_; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        return static_cast<T*>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    Component* AddComponent(std::unique_ptr<Component> component);

    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    // Self first, then children depth first; inactive objects only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // Self first, then the parent chain.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInParent(bool includeInactive = false) const;

    // Appends a child to a detached object (templates and tools build trees this way).
    void AdoptChild(std::unique_ptr<SceneObject> child);

    // Calls fn on every object of the subtree, self first, depth first.
    template <class Fn>
    void ForEachInHierarchy(Fn&& fn);

private:
    friend class Transform;
    friend class Scene;
    friend class Component;
    friend class Runtime;
    explicit SceneObject(std::string name);

    void RefreshActive(bool parentActive);
    void AttachChild(std::unique_ptr<SceneObject> child, int index);
    std::unique_ptr<SceneObject> DetachChild(SceneObject* child);

    Transform* transform_ = nullptr;
    Scene* scene_ = nullptr;
    SceneObject* parent_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyQueued_ = false;
};

template <class T>
T* SceneObject::GetComponent() const {
    for (const auto& c : components_)
        if (auto* t = ComponentCast<T>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const auto& child : children_)
        if (T* t = child->template GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    auto visit = [&](const SceneObject* o, auto&& self) -> void {
        if (!includeInactive && !o->activeInHierarchy_) return;
        for (const auto& c : o->components_)
            if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
        for (const auto& child : o->children_) self(child.get(), self);
    };
    visit(this, visit);
    return out;
}

template <class T>
T* SceneObject::GetComponentInParent(bool includeInactive) const {
    for (const SceneObject* o = this; o; o = o->parent_) {
        if (!includeInactive && !o->activeInHierarchy_) continue;
        if (T* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInParent(bool includeInactive) const {
    std::vector<T*> out;
    for (const SceneObject* o = this; o; o = o->parent_) {
        if (!includeInactive && !o->activeInHierarchy_) continue;
        for (T* t : o->GetComponents<T>()) out.push_back(t);
    }
    return out;
}

template <class Fn>
void SceneObject::ForEachInHierarchy(Fn&& fn) {
    fn(this);
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->ForEachInHierarchy(fn);
}

}  // namespace engine
