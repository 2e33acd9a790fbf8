/*
 * Keeps the tree of objects and each object's cached active state. Ownership runs downwards
 * through unique_ptr, with plain pointers back to the parent. Changes to an object in a scene go
 * on to that Scene, which registers components and runs hooks; on a detached object the same calls
 * only change data.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>

#include "engine/core/Assert.h"
#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace engine {

SceneObject::SceneObject(std::string name) {
    SetName(std::move(name));
    auto t = std::make_unique<Transform>();
    // Owned directly, without AddComponent, as there is no scene to tell yet. This puts the
    // Transform first in components_.
    t->owner_ = this;
    transform_ = t.get();
    components_.push_back(std::move(t));
}

SceneObject::~SceneObject() {
    // Children first, then components, each releasing its ref cell as it goes.
    children_.clear();
    components_.clear();
}

SceneObject* SceneObject::Create(std::string name, Transform* parent) {
    Runtime* rt = Runtime::Current();
    if (!TIPTOE_ASSERT(rt, "SceneObject::Create needs a live Runtime")) return nullptr;
    // The constructor is private, so make_unique can't reach it.
    return rt->GetScene().Adopt(std::unique_ptr<SceneObject>(new SceneObject(std::move(name))),
                                parent);
}

std::unique_ptr<SceneObject> SceneObject::CreateDetached(std::string name) {
    return std::unique_ptr<SceneObject>(new SceneObject(std::move(name)));
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // Switching on an object under an inactive parent gives false && true = false, the state it
    // already had, so no hook runs until the parent is switched on.
    RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void SceneObject::SetLayer(int layer) {
    TIPTOE_ASSERT(layer >= 0 && layer < 32, "layers are 0..31");
    // Where the assertion lets the call go on, 40 is stored as 31 and -1 as 0.
    layer_ = std::clamp(layer, 0, 31);
}

Component* SceneObject::AddComponent(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->owner_ = this;
    components_.push_back(std::move(component));
    if (scene_) {
        // Registered before it wakes, so its own Awake can find it by a scene search. On an
        // inactive object, Awake waits for the first activation.
        scene_->Register(c);
        if (activeInHierarchy_) scene_->Activate(c);
    }
    return c;
}

void SceneObject::RefreshActive(bool parentActive) {
    // Every flag of the subtree is settled before any hook runs, so that an Awake or OnEnable
    // that looks among its children finds them active (and an OnDisable finds them inactive).
    std::vector<std::pair<Ref<SceneObject>, bool>> flipped;
    auto settle = [&](auto& self, SceneObject* o, bool parent) -> void {
        const bool now = parent && o->activeSelf_;
        if (now == o->activeInHierarchy_) return;  // the subtree below keeps its state too
        o->activeInHierarchy_ = now;
        flipped.emplace_back(Ref<SceneObject>(o), now);
        for (auto& ch : o->children_) self(self, ch.get(), now);
    };
    settle(settle, this, parentActive);
    if (!scene_) return;
    for (auto& [object, now] : flipped) {
        // Snapshots: hooks may add components or switch objects again while we walk.
        std::vector<Ref<Component>> comps;
        if (!object) continue;
        comps.reserve(object->components_.size());
        for (auto& c : object->components_) comps.emplace_back(c.get());
        for (auto& c : comps) {
            // A hook that switched the object again has already run the hooks for the new state
            // through its own RefreshActive, so the rest of this walk is out of date.
            if (!object || object->activeInHierarchy_ != now) break;
            if (!c) continue;
            if (now)
                scene_->Activate(c.Get());
            else
                scene_->Deactivate(c.Get());
        }
    }
}

void SceneObject::AdoptChild(std::unique_ptr<SceneObject> child) {
    if (!TIPTOE_ASSERT(!scene_ && !child->scene_,
                       "AdoptChild builds detached trees; use SetParent in a scene")) {
        if (child->scene_) child.release();  // a tree in a scene belongs to it
        return;
    }
    SceneObject* raw = child.get();
    AttachChild(std::move(child), -1);
    // The child's flags were settled as if it were a root; now they follow the new parent. Neither
    // side has a scene, so no hook runs.
    raw->RefreshActive(activeInHierarchy_);
}

void SceneObject::AttachChild(std::unique_ptr<SceneObject> child, int index) {
    child->parent_ = this;
    // With three children, -1 and 7 both become 3 and append, while 1 inserts before the second
    // child.
    if (index < 0 || index > static_cast<int>(children_.size()))
        index = static_cast<int>(children_.size());
    children_.insert(children_.begin() + index, std::move(child));
    // World values depend on the parent chain, which has just changed.
    children_[index]->GetTransform()->InvalidateWorld();
}

// Passes ownership to the caller, who destroys the child by dropping the result; null means it was
// not a direct child. The scene pointer and registrations stay as they were, so DestroyNow
// unregisters before it comes here.
std::unique_ptr<SceneObject> SceneObject::DetachChild(SceneObject* child) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](const auto& c) { return c.get() == child; });
    if (it == children_.end()) return nullptr;
    std::unique_ptr<SceneObject> out = std::move(*it);
    children_.erase(it);
    out->parent_ = nullptr;
    out->GetTransform()->InvalidateWorld();
    return out;
}

}  // namespace engine
