/*
 * Switches its own scene object on and off as the followed holdables are picked up and installed.
 * Awake subscribes to them, their events become Allow or Disallow requests on IsShow, and the
 * callbacks of IsShow do the switching. An ordinary object has a one-shot hold listener, kept in
 * holdListeners_, which an install arms again through ArmHold. The two Get methods only refill
 * activationObjects, so they affect the subscriptions only if they run before Awake.
 */
#include "game/interactables/Activator.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "game/core/Vector2Extentions.h"
#include "game/player/HoldableObject.h"
#include "game/player/HoldableObjectType.h"

namespace game {

TIPTOE_COMPONENT(Activator);

void Activator::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("activationObjects", activationObjects);
    v("findType", findType);
    v("clothestCount", clothestCount);
}

void Activator::Awake() {
    for (const auto& ref : activationObjects) {
        HoldableObject* obj = ref.Get();
        // An object installed on start gets no listeners here, so picking it up later does not
        // hide the activator.
        if (!obj || obj->IsInstalledOnStart()) continue;
        Subscribe(obj);
    }
    // These callbacks have to reach this component while its object is switched off, or it could
    // never be shown again.
    IsShow.onAllow.Add({[this] { GetSceneObject()->SetActive(true); }, this});
    IsShow.onDisallow.Add({[this] { GetSceneObject()->SetActive(false); }, this});
}

void Activator::Subscribe(HoldableObject* obj) {
    if (obj->IsMission()) {
        obj->onInstallObject.AddListener({[this] { IsShow.Allow(this); }, this});
        obj->onRemoveObject.AddListener({[this] { IsShow.Disallow(this); }, this});
        return;
    }
    engine::Ref<HoldableObject> ref(obj);
    // The listener keeps an index, not a reference, because a later push_back may reallocate
    // holdListeners_ and move its entries.
    const size_t index = holdListeners_.size();
    holdListeners_.push_back({ref,
                              engine::Delegate<void()>(
                                  [this, index] {
                                      HoldListener& h = holdListeners_[index];
                                      // One pick-up makes one request: the listener disarms and
                                      // removes itself, so further onHold events add nothing until
                                      // an install arms it again. Clearing the flag is what lets
                                      // ArmHold add the listener back.
                                      h.armed = false;
                                      if (HoldableObject* o = h.object.Get())
                                          o->onHold.RemoveListener(h.listener);
                                      IsShow.Disallow(this);
                                  },
                                  this),
                              false});
    ArmHold(obj);
    obj->onInstallObject.AddListener({[this, ref] {
                                          // The install takes back the pick-up's request, then
                                          // arms the listener for the next one. A full round is
                                          // hold, Disallow, install, Allow, armed.
                                          IsShow.Allow(this);
                                          if (HoldableObject* o = ref.Get()) ArmHold(o);
                                      },
                                      this});
}

void Activator::ArmHold(HoldableObject* obj) {
    for (HoldListener& h : holdListeners_) {
        if (h.object.Get() != obj) continue;
        // A return raised while the object was never picked up again must not stack a second
        // listener: one pick-up would then hold two requests and keep the activator hidden.
        if (h.armed) return;
        h.armed = true;
        obj->onHold.AddListener(h.listener);
        return;
    }
}

void Activator::GetActivationObjectsFromParent() {
    // A root object has no parent, so the search then starts at the activator's own object.
    engine::SceneObject* parent = GetSceneObject()->Parent();
    if (!parent) parent = GetSceneObject();
    activationObjects.clear();
    for (HoldableObject* obj : parent->GetComponentsInChildren<HoldableObject>(true))
        activationObjects.emplace_back(obj);
}

void Activator::GetClothestByType() {
    engine::Log::Info("Get clothest by type " + (findType ? findType->GetName() : std::string()));
    engine::Scene* scene = GetScene();
    if (!scene) return;
    const engine::Vector3 here = GetTransform()->Position();
    std::vector<HoldableObject*> found;
    for (HoldableObject* obj : scene->FindObjectsOfType<HoldableObject>(true))
        if (obj->holdableType == findType && !obj->GetSceneObject()->IsDestroyed())
            found.push_back(obj);
    // Squared distances sort in the same order as real ones (3 and 4 compare as 9 and 16) without
    // a square root. The stable sort keeps objects at equal distance in the order the scene
    // returned them.
    std::stable_sort(found.begin(), found.end(), [&](HoldableObject* a, HoldableObject* b) {
        return Vector2Extentions::SqrMagnitude2D(a->GetTransform()->Position(), here) <
               Vector2Extentions::SqrMagnitude2D(b->GetTransform()->Position(), here);
    });
    engine::Log::Info(std::to_string(found.size()));
    // This check comes before the clear, so one match for a count of 2 leaves the old list intact.
    // A count of 0 passes and empties the list.
    if (clothestCount < 0 || found.size() < static_cast<size_t>(clothestCount)) return;
    activationObjects.clear();
    for (int i = 0; i < clothestCount; ++i) activationObjects.emplace_back(found[i]);
}

}  // namespace game
