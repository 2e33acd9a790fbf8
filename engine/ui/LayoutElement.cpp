/*
 * Works out an object's minimum, preferred and flexible size on one axis from its enabled
 * components. Pick asks one getter at a time, so the three values may come from different
 * components. GetLayoutSizes then reconciles them for the layout groups and fitters that call it.
 */
#include "engine/ui/LayoutElement.h"

#include <algorithm>

#include "engine/core/Reflection.h"

namespace engine {

namespace {
float Pick(const SceneObject* object, float (ILayoutElement::*get)() const, float fallback) {
    int bestPriority = -1 << 30;
    float best = fallback;
    for (const auto& c : object->Components()) {
        auto* e = ComponentCast<ILayoutElement>(c.get());
        if (!e || !c->IsEnabled()) continue;
        float v = (e->*get)();
        // A negative answer drops out before priorities are compared, so a component of priority 1
        // answering -1 leaves a sprite's 80 at priority 0 standing.
        if (v < 0) continue;
        int p = e->LayoutPriority();
        if (p > bestPriority) {
            bestPriority = p;
            best = v;
        } else if (p == bestPriority) {
            best = std::max(best, v);
        }
    }
    return best;
}
}  // namespace

LayoutSizes GetLayoutSizes(const SceneObject* object, int axis) {
    LayoutSizes s;
    if (axis == 0) {
        s.min = Pick(object, &ILayoutElement::MinWidth, 0);
        s.preferred = Pick(object, &ILayoutElement::PreferredWidth, 0);
        s.flexible = Pick(object, &ILayoutElement::FlexibleWidth, 0);
    } else {
        s.min = Pick(object, &ILayoutElement::MinHeight, 0);
        s.preferred = Pick(object, &ILayoutElement::PreferredHeight, 0);
        s.flexible = Pick(object, &ILayoutElement::FlexibleHeight, 0);
    }
    // A minimum of 120 beside a preferred 80 gives a preferred 120; callers rely on this order
    // when they interpolate between the two.
    s.preferred = std::max(s.preferred, s.min);
    return s;
}

void LayoutElement::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("ignoreLayout", ignoreLayout);
    v("minWidth", minWidth);
    v("minHeight", minHeight);
    v("preferredWidth", preferredWidth);
    v("preferredHeight", preferredHeight);
    v("flexibleWidth", flexibleWidth);
    v("flexibleHeight", flexibleHeight);
    v("layoutPriority", layoutPriority);
}

TIPTOE_COMPONENT(LayoutElement);

}  // namespace engine
