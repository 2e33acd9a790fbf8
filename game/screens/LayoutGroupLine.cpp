/*
 * Measures the group's outer children each frame and stretches its own rectangle to match, so the
 * line follows when children are added, removed or moved.
 */
#include "game/screens/LayoutGroupLine.h"

#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"

namespace game {

TIPTOE_COMPONENT(LayoutGroupLine);

void LayoutGroupLine::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("group", group);
}

void LayoutGroupLine::Update() {
    auto* own = GetComponent<engine::RectTransform>();
    if (!group || !own) return;
    engine::Transform* t = group->GetTransform();
    float width = 0;
    // With fewer than two children, or an end child without a RectTransform, the width is 0.
    // Anchored positions 40 and 340 give 300.
    if (t->ChildCount() >= 2) {
        auto* first = t->GetChild(0)->GetSceneObject()->GetComponent<engine::RectTransform>();
        auto* last = t->GetChild(t->ChildCount() - 1)
                         ->GetSceneObject()
                         ->GetComponent<engine::RectTransform>();
        if (first && last) width = last->AnchoredPosition().x - first->AnchoredPosition().x;
    }
    own->SetSizeDelta({width, own->sizeDelta.y});
}

}  // namespace game
