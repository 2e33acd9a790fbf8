/*
 * Combines the enabled groups on an object and its ancestors into one answer: alphas multiply,
 * while each of the two flags must hold in every group visited. Nothing is cached, so each query
 * walks the hierarchy again. With no group found, or a null object, the results are 1 and true.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/core/ComponentCast.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"

namespace engine {

namespace {
template <class Fn>
void EachGroupAbove(const SceneObject* object, Fn&& fn) {
    for (const SceneObject* o = object; o; o = o->Parent()) {
        bool stop = false;
        // Asked by every button every frame: the components are walked in place.
        for (const auto& c : o->Components()) {
            CanvasGroup* g = ComponentCast<CanvasGroup>(c.get());
            if (!g || !g->IsEnabled()) continue;
            fn(*g);
            stop = stop || g->ignoreParentGroups;
        }
        // Tested after the object's last component, so groups beside the ignoring one still count
        // but its parents do not: alpha 0.5 here under a parent's 0.4 gives 0.5, not 0.2.
        if (stop) return;
    }
}
}  // namespace

float CanvasGroup::AlphaAbove(const SceneObject* object) {
    float a = 1;
    EachGroupAbove(object, [&](CanvasGroup& g) { a *= g.alpha; });
    return a;
}

bool CanvasGroup::InteractableAbove(const SceneObject* object) {
    bool ok = true;
    EachGroupAbove(object, [&](CanvasGroup& g) { ok = ok && g.interactable; });
    return ok;
}

bool CanvasGroup::BlocksRaycastsAbove(const SceneObject* object) {
    bool ok = true;
    EachGroupAbove(object, [&](CanvasGroup& g) { ok = ok && g.blocksRaycasts; });
    return ok;
}

void CanvasGroup::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("alpha", alpha);
    v("interactable", interactable);
    v("blocksRaycasts", blocksRaycasts);
    v("ignoreParentGroups", ignoreParentGroups);
}

TIPTOE_COMPONENT(CanvasGroup);

}  // namespace engine
