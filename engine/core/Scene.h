#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace engine {

class Runtime;

// The live scene: its root objects, the components in creation order (the order of Update and
// of scene searches), the queue of what waits to be destroyed at the end of the frame, and the
// objects that survive scene loads.
class Scene {
public:
    explicit Scene(Runtime& runtime) : runtime_(runtime) {}
    ~Scene();

    Runtime& GetRuntime() const { return runtime_; }
    const std::string& Name() const { return name_; }
    std::vector<SceneObject*> Roots() const;

    // Takes a detached object (and its subtree) into the scene as a root or under `parent`,
    // then runs Awake/OnEnable on what is active.
    SceneObject* Adopt(std::unique_ptr<SceneObject> object, Transform* parent = nullptr);
    // Adopts several roots at once: every Awake/OnEnable of all of them runs after all are in.
    void AdoptRoots(std::vector<std::unique_ptr<SceneObject>> objects);

    // Queues for the end of the frame (idempotent). Destroying a Transform destroys its object.
    void Destroy(Object* object);
    void DestroyImmediate(Object* object);
    void DontDestroyOnLoad(SceneObject* object);

    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
    // fn(T*) on each of them in creation order, without building a list (for per-frame walks).
    // fn may create objects (those of type T made meanwhile are visited too) but must not
    // destroy any at once; Destroy queues, which is safe.
    template <class T, class Fn>
    void ForEachObjectOfType(Fn&& fn, bool includeInactive = false) const;

    // Destroys every root object that was not kept with DontDestroyOnLoad, at once.
    void UnloadNonPersistent();
    void SetName(std::string name) { name_ = std::move(name); }

    // Frame phases, called by the Runtime.
    void RunStarts();
    void RunUpdates();
    void RunLateUpdates();
    void FlushDestroyed();
    void Broadcast(const std::function<void(Component&)>& fn);
    size_t ComponentCount() const { return liveComponents_; }

private:
    friend class SceneObject;
    friend class Component;
    friend class Runtime;
    friend class Transform;

    // Awake (once) and OnEnable for a component whose object became active; OnDisable and the
    // end of its routines when it stopped being active.
    void Activate(Component* c);
    void Deactivate(Component* c);
    // Puts a detached subtree into this scene (registers its components) without waking it.
    void Attach(SceneObject* object);
    void WakeTree(SceneObject* object);
    void Register(Component* c);
    void Unregister(Component* c);
    void AddToList(Component* c, int slot);
    void RemoveFromList(Component* c, int slot);
    void CompactLists();
    void DestroyNow(SceneObject* object);
    void DestroyComponentNow(Component* component);

    // Live components by the type they were searched for, in creation order: made by the first
    // search for that type, then kept up to date as components come and go, so frame-by-frame
    // searches (canvases, cameras, lights) never walk the whole scene.
    struct TypeIndex {
        bool (*matches)(const Component*) = nullptr;
        std::vector<Component*> items;
    };
    template <class T>
    const std::vector<Component*>& IndexOf() const;
    const std::vector<Component*>& IndexOf(std::type_index type,
                                           bool (*matches)(const Component*)) const;

    Runtime& runtime_;
    std::string name_;
    mutable std::unordered_map<std::type_index, TypeIndex> typeIndex_;
    std::vector<std::unique_ptr<SceneObject>> roots_;
    std::vector<Component*> lists_[2];  // creation order; waiting for Start
    // Where in the list of all components those stand that have started and may still want
    // Update or LateUpdate (a class without the hook says so on its first call and is never
    // asked again): a frame visits these instead of every component of the scene, most of
    // which sit on screens never switched on. Remade when the list grows or is compacted and
    // when a component starts; a place emptied since holds nullptr and is passed over.
    struct Hooked {
        std::vector<size_t> places;
        bool valid = false;
    };
    enum Hook { kUpdate, kLateUpdate };
    Hooked hooked_[2];
    const std::vector<size_t>& HookedPlaces(Hook hook);
    bool listsDirty_ = false;
    size_t liveComponents_ = 0;
    std::vector<Ref<Object>> destroyQueue_;
    std::vector<Ref<SceneObject>> persistent_;
};

template <class T>
const std::vector<Component*>& Scene::IndexOf() const {
    return IndexOf(typeid(T),
                   [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; });
}

template <class T>
T* Scene::FindObjectOfType(bool includeInactive) const {
    for (Component* c : IndexOf<T>()) {
        if (!includeInactive && !c->GetSceneObject()->ActiveInHierarchy()) continue;
        if (c->IsDestroyed()) continue;
        return static_cast<T*>(c);
    }
    return nullptr;
}

template <class T>
std::vector<T*> Scene::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    ForEachObjectOfType<T>([&](T* found) { out.push_back(found); }, includeInactive);
    return out;
}

template <class T, class Fn>
void Scene::ForEachObjectOfType(Fn&& fn, bool includeInactive) const {
    // By position: a component made by fn joins the list's end and may move its storage.
    const std::vector<Component*>& index = IndexOf<T>();
    for (size_t i = 0; i < index.size(); ++i) {
        Component* c = index[i];
        if (!includeInactive && !c->GetSceneObject()->ActiveInHierarchy()) continue;
        if (c->IsDestroyed()) continue;
        fn(static_cast<T*>(c));
    }
}

}  // namespace engine
