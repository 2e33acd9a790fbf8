/*
 * Runs the lifecycle of a scene's components and destroys its objects. New trees are attached
 * first, which registers their components, and woken afterwards; waking queues a component for
 * Start, and only started components get Update or LateUpdate. Destroy merely marks and queues,
 * and FlushDestroyed does the removal once the frame's hooks are done. Any hook may create, switch
 * or destroy objects, so walks go by position over lists whose emptied places stay null, or over
 * snapshots of Refs. Those null places are squeezed out by CompactLists alone.
 */
#include "engine/core/Scene.h"

#include <algorithm>
#include <exception>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {
// A failing hook is logged and the frame goes on, as it would for any other component.
template <class Fn>
void Guarded(Component* c, const char* hook, Fn&& fn) {
    // Only exceptions derived from std::exception stop here; anything else a hook throws leaves
    // the phase that called it.
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Error(std::string(e.what()) + " (in " + std::string(c->TypeName()) + "." + hook +
                   " of '" + c->GetName() + "')");
    }
}
}  // namespace

Scene::~Scene() {
    // Everything goes, persistent objects too; hooks still run.
    while (!roots_.empty()) DestroyNow(roots_.back().get());
    // Whatever the hooks above queued and has since gone reads null here and is skipped.
    FlushDestroyed();
}

std::vector<SceneObject*> Scene::Roots() const {
    std::vector<SceneObject*> out;
    for (auto& r : roots_) out.push_back(r.get());
    return out;
}

// Runs no hooks, so the component and child lists can't change under these loops. The scene
// pointer is set on the whole subtree before anything wakes.
void Scene::Attach(SceneObject* object) {
    object->scene_ = this;
    for (auto& c : object->components_) Register(c.get());
    for (auto& ch : object->children_) Attach(ch.get());
}

void Scene::WakeTree(SceneObject* object) {
    if (!object->activeInHierarchy_) return;
    // Awake may add components, which would move this storage. One added meanwhile is missing from
    // the snapshot but misses nothing, because AddComponent activates it itself.
    std::vector<Ref<Component>> comps;
    for (auto& c : object->components_) comps.emplace_back(c.get());
    for (auto& c : comps)
        if (c && object->activeInHierarchy_) Activate(c.Get());
    std::vector<Ref<SceneObject>> kids;
    for (auto& ch : object->children_) kids.emplace_back(ch.get());
    // A child that a hook moved to another parent is no longer this walk's to wake.
    for (auto& ch : kids)
        if (ch && ch->parent_ == object) WakeTree(ch.Get());
}

SceneObject* Scene::Adopt(std::unique_ptr<SceneObject> object, Transform* parent) {
    SceneObject* raw = object.get();
    if (!TIPTOE_ASSERT(!raw->scene_, "Adopt takes detached objects; use SetParent in a scene")) {
        object.release();  // its scene owns it already
        return raw;
    }
    SceneObject* p = parent ? parent->GetSceneObject() : nullptr;
    // A parent that is detached or in another scene is ignored, and the object becomes a root.
    if (p && p->scene_ != this) p = nullptr;
    if (p)
        p->AttachChild(std::move(object), -1);
    else
        roots_.push_back(std::move(object));
    Attach(raw);
    // Every flag of the tree is settled before anything wakes: a detached copy's children still
    // carry their detached flags, and an Awake that looks among its children must find them.
    auto settle = [](auto& self, SceneObject* o, bool parentActive) -> void {
        o->activeInHierarchy_ = parentActive && o->activeSelf_;
        for (auto& ch : o->children_) self(self, ch.get(), o->activeInHierarchy_);
    };
    // A root counts as having an active parent. An object with activeSelf_ true put under an
    // inactive parent gets false && true = false, as does all below it, so WakeTree returns at
    // once and Awake waits until the parent is switched on.
    settle(settle, raw, p ? p->activeInHierarchy_ : true);
    WakeTree(raw);
    return raw;
}

void Scene::AdoptRoots(std::vector<std::unique_ptr<SceneObject>> objects) {
    std::vector<SceneObject*> raws;
    for (auto& o : objects) {
        raws.push_back(o.get());
        o->activeInHierarchy_ = o->activeSelf_;
        roots_.push_back(std::move(o));
    }
    // Registration follows the order of the roots given, which fixes the order of later updates
    // and searches.
    for (SceneObject* o : raws) Attach(o);
    // The detached copies already know which of their objects are active.
    for (SceneObject* o : raws) WakeTree(o);
}

void Scene::Register(Component* c) {
    if (dynamic_cast<Transform*>(c)) return;  // transforms neither update nor get searched
    if (c->slots_[Component::kAll] >= 0) return;
    AddToList(c, Component::kAll);
    liveComponents_++;
    // Only types already searched for have an index. Appending keeps it in creation order.
    for (auto& [type, index] : typeIndex_)
        if (index.matches(c)) index.items.push_back(c);
}

void Scene::Unregister(Component* c) {
    if (c->slots_[Component::kAll] >= 0) {
        liveComponents_--;
        // The type index is erased at once and later items move down, unlike the lists below,
        // which keep a null place. That is why a ForEachObjectOfType callback must not destroy
        // immediately.
        for (auto& [type, index] : typeIndex_)
            if (index.matches(c)) std::erase(index.items, c);
    }
    RemoveFromList(c, Component::kAll);
    RemoveFromList(c, Component::kStart);
}

const std::vector<Component*>& Scene::IndexOf(std::type_index type,
                                              bool (*matches)(const Component*)) const {
    // The first search for a type pays for one walk over all components; an empty result is kept
    // too. The returned reference survives the indexing of other types, since unordered_map
    // doesn't move its elements on a rehash.
    auto [it, made] = typeIndex_.try_emplace(type);
    TypeIndex& index = it->second;
    if (made) {
        index.matches = matches;
        for (Component* c : lists_[Component::kAll])
            if (c && matches(c)) index.items.push_back(c);
    }
    return index.items;
}

void Scene::AddToList(Component* c, int slot) {
    if (c->slots_[slot] >= 0) return;
    // The component remembers its own position, so removal needs no search.
    c->slots_[slot] = static_cast<int>(lists_[slot].size());
    lists_[slot].push_back(c);
    if (slot == Component::kAll) hooked_[kUpdate].valid = hooked_[kLateUpdate].valid = false;
}

void Scene::RemoveFromList(Component* c, int slot) {
    int i = c->slots_[slot];
    if (i < 0) return;
    // Nulling instead of erasing keeps every other position true for running loops, slots_ and the
    // hooked places. Removing the second of [a, b, c] leaves [a, null, c], and c keeps position 2.
    lists_[slot][i] = nullptr;
    c->slots_[slot] = -1;
    listsDirty_ = true;
}

// Shifts positions and renumbers them: [a, null, c] becomes [a, c] and c goes from 2 to 1. It must
// not run while a loop walks these lists by position.
void Scene::CompactLists() {
    if (!listsDirty_) return;
    for (int slot = 0; slot < Component::kSlotCount; ++slot) {
        auto& list = lists_[slot];
        std::erase(list, nullptr);
        for (size_t i = 0; i < list.size(); ++i) list[i]->slots_[slot] = static_cast<int>(i);
    }
    listsDirty_ = false;
    hooked_[kUpdate].valid = hooked_[kLateUpdate].valid = false;
}

void Scene::Activate(Component* c) {
    // A component already awake and on its way out is not enabled again. One queued before its
    // first Awake still gets that Awake.
    if (c->destroyQueued_ && c->awoken_) return;
    Ref<Component> alive(c);
    if (!c->awoken_) {
        // Set before the call, so an Awake that switches its own object off and on can't run a
        // second time.
        c->awoken_ = true;
        Guarded(c, "Awake", [c] { c->Awake(); });
    }
    // Awake may have destroyed the component or switched its object off.
    if (!alive || !c->owner_->activeInHierarchy_) return;
    // enabledNotified_ pairs the hooks: no second OnEnable without an OnDisable between, and no
    // OnDisable without an OnEnable before it.
    if (c->IsEnabled() && !c->enabledNotified_) {
        c->enabledNotified_ = true;
        if (!c->started_ && !dynamic_cast<Transform*>(c)) AddToList(c, Component::kStart);
        Guarded(c, "OnEnable", [c] { c->OnEnable(); });
    }
}

void Scene::Deactivate(Component* c) {
    Ref<Component> alive(c);
    if (c->enabledNotified_) {
        c->enabledNotified_ = false;
        Guarded(c, "OnDisable", [c] { c->OnDisable(); });
    }
    // Routines end even if the component was disabled and so got no OnDisable now.
    if (alive) runtime_.Routines().StopAll(c);
}

void Scene::Destroy(Object* object) {
    if (!object) return;
    if (auto* t = dynamic_cast<Transform*>(object)) object = t->GetSceneObject();
    if (auto* o = dynamic_cast<SceneObject*>(object)) {
        if (o->destroyQueued_) return;
        // The mark shows through IsDestroyed at once, while the hooks and the removal wait for the
        // flush. It also makes a second call do nothing.
        o->destroyQueued_ = true;
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        if (c->destroyQueued_) return;
        c->destroyQueued_ = true;
    } else {
        Log::Error("Destroy: '" + object->GetName() +
                   "' is neither a scene object nor a component");
        return;
    }
    destroyQueue_.emplace_back(object);
}

void Scene::DestroyImmediate(Object* object) {
    if (!object) return;
    if (auto* t = dynamic_cast<Transform*>(object)) object = t->GetSceneObject();
    if (auto* o = dynamic_cast<SceneObject*>(object))
        DestroyNow(o);
    else if (auto* c = dynamic_cast<Component*>(object))
        DestroyComponentNow(c);
}

void Scene::DestroyNow(SceneObject* object) {
    if (!object || object->scene_ != this) return;
    Ref<SceneObject> alive(object);
    object->destroyQueued_ = true;
    // OnDisable for everything that is enabled, then OnDestroy for everything awake.
    std::vector<Component*> comps;
    object->ForEachInHierarchy([&](SceneObject* o) {
        o->destroyQueued_ = true;
        for (auto& c : o->components_) comps.push_back(c.get());
    });
    std::vector<Ref<Component>> refs(comps.begin(), comps.end());
    // Marked first: an OnDisable that switches a sibling back on (a task ending and handing
    // the agent back) must not re-enable or re-register a component that is going away.
    for (Component* c : comps) c->destroyQueued_ = true;
    for (auto& c : refs)
        if (c) Deactivate(c.Get());
    for (auto& c : refs) {
        if (!c || !c->awoken_) continue;
        Component* raw = c.Get();
        Guarded(raw, "OnDestroy", [raw] { raw->OnDestroy(); });
    }
    // A hook may have destroyed this same object; that nested call has then done the rest.
    if (!alive) return;
    // The lists hold plain pointers, so they must let go before ownership ends.
    for (auto& c : refs)
        if (c) Unregister(c.Get());
    // The object is moved out of its holder first, so its destructors run when the parent's or the
    // scene's list is whole again.
    std::unique_ptr<SceneObject> owned;
    if (SceneObject* p = object->parent_) {
        owned = p->DetachChild(object);
    } else {
        auto it = std::find_if(roots_.begin(), roots_.end(),
                               [&](const auto& r) { return r.get() == object; });
        if (it != roots_.end()) {
            owned = std::move(*it);
            roots_.erase(it);
        }
    }
    std::erase_if(persistent_, [&](const Ref<SceneObject>& r) { return !r || r == object; });
    // Refs read none before any destructor runs.
    owned.reset();
}

void Scene::DestroyComponentNow(Component* c) {
    SceneObject* o = c->owner_;
    if (!o || o->scene_ != this || dynamic_cast<Transform*>(c)) return;
    Ref<Component> alive(c);
    c->destroyQueued_ = true;
    Deactivate(c);
    if (alive && c->awoken_) Guarded(c, "OnDestroy", [c] { c->OnDestroy(); });
    if (!alive) return;
    Unregister(c);
    auto it = std::find_if(o->components_.begin(), o->components_.end(),
                           [&](const auto& p) { return p.get() == c; });
    if (it != o->components_.end()) {
        // Freed at the end of this block, after the erase, so the destructor finds the component
        // gone from its object's list.
        std::unique_ptr<Component> owned = std::move(*it);
        o->components_.erase(it);
    }
}

void Scene::DontDestroyOnLoad(SceneObject* object) {
    if (!object || object->scene_ != this) return;
    // UnloadNonPersistent looks only at roots, so a child must become one to be kept.
    if (object->parent_) object->GetTransform()->SetParent(nullptr, true);
    for (auto& r : persistent_)
        if (r == object) return;
    persistent_.emplace_back(object);
}

void Scene::UnloadNonPersistent() {
    // Collected first because DestroyNow erases from roots_. A root made by a hook meanwhile is
    // not on this list and stays.
    std::vector<Ref<SceneObject>> doomed;
    for (auto& r : roots_) {
        bool keep = std::any_of(persistent_.begin(), persistent_.end(),
                                [&](const Ref<SceneObject>& p) { return p == r.get(); });
        if (!keep) doomed.emplace_back(r.get());
    }
    for (auto& o : doomed)
        if (o) DestroyNow(o.Get());
    CompactLists();
}

void Scene::RunStarts() {
    auto& list = lists_[Component::kStart];
    // Components queued by a Start wait for the next call.
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!c || c->started_ || !c->awoken_) continue;
        // Passed over but left in the list, so it is tried again each frame until it is enabled
        // and active.
        if (!c->IsEnabled() || !c->owner_->activeInHierarchy_) continue;
        RemoveFromList(c, Component::kStart);
        c->started_ = true;
        // The hooked places hold started components only, so they are out of date now.
        hooked_[kUpdate].valid = hooked_[kLateUpdate].valid = false;
        Guarded(c, "Start", [c] { c->Start(); });
    }
}

const std::vector<size_t>& Scene::HookedPlaces(Hook hook) {
    Hooked& h = hooked_[hook];
    if (h.valid) return h.places;
    const auto& list = lists_[Component::kAll];
    h.places.clear();
    // With five components of which those at 1 and 3 have started and want the hook, the result is
    // [1, 3]. Disabled and inactive ones are included, because switching them doesn't invalidate
    // the places; the callers check that.
    for (size_t i = 0; i < list.size(); ++i) {
        const Component* c = list[i];
        if (c && c->started_ && (hook == kUpdate ? c->wantsUpdate_ : c->wantsLateUpdate_))
            h.places.push_back(i);
    }
    h.valid = true;
    return h.places;
}

void Scene::RunUpdates() {
    auto& list = lists_[Component::kAll];
    const size_t n = list.size();  // components made during the loop update from the next frame
    const std::vector<size_t>& places = HookedPlaces(kUpdate);
    for (size_t k = 0; k < places.size(); ++k) {
        const size_t i = places[k];
        if (i >= n) break;
        Component* c = list[i];
        // Checked again for each call, since an earlier Update in this loop may have destroyed,
        // disabled or switched off this one.
        if (!c || !c->started_ || !c->wantsUpdate_ || !c->IsEnabled() ||
            !c->owner_->activeInHierarchy_)
            continue;
        Guarded(c, "Update", [c] { c->Update(); });
    }
}

void Scene::RunLateUpdates() {
    auto& list = lists_[Component::kAll];
    const size_t n = list.size();
    // A component made during Update has not had its Start, so it is left out until the next
    // frame.
    const std::vector<size_t>& places = HookedPlaces(kLateUpdate);
    for (size_t k = 0; k < places.size(); ++k) {
        const size_t i = places[k];
        if (i >= n) break;
        Component* c = list[i];
        if (!c || !c->started_ || !c->wantsLateUpdate_ || !c->IsEnabled() ||
            !c->owner_->activeInHierarchy_)
            continue;
        Guarded(c, "LateUpdate", [c] { c->LateUpdate(); });
    }
}

void Scene::FlushDestroyed() {
    // OnDestroy may destroy more; those go in the same flush.
    for (int round = 0; round < 64 && !destroyQueue_.empty(); ++round) {
        // Taken out whole, so that a Destroy called from a hook fills a fresh queue for the next
        // round. After 64 rounds the rest waits for the next flush, so hooks that keep destroying
        // new objects can't hold the frame forever.
        auto queue = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& r : queue) {
            Object* o = r.Get();
            // It already went, for instance along with its parent.
            if (!o) continue;
            if (auto* so = dynamic_cast<SceneObject*>(o))
                DestroyNow(so);
            else if (auto* c = dynamic_cast<Component*>(o))
                DestroyComponentNow(c);
        }
    }
    CompactLists();
}

void Scene::Broadcast(const std::function<void(Component&)>& fn) {
    auto& list = lists_[Component::kAll];
    // Inactive components are included as long as they are awake; those made by fn are not. Unlike
    // the frame hooks, an exception from fn reaches the caller.
    std::vector<Ref<Component>> snapshot;
    for (Component* c : list)
        if (c && c->awoken_) snapshot.emplace_back(c);
    for (auto& c : snapshot)
        if (c) fn(*c);
}

}  // namespace engine
