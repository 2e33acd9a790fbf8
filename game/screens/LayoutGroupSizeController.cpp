/*
 * Gives the children of a horizontal row one common size. Adapt takes the height from the row and
 * the width from aspectRatio, and shrinks both when the children would not fit. It runs on
 * request, or each frame when adaptInUpdate is set, and relies on OnEnable to find the layout
 * group.
 */
#include "game/screens/LayoutGroupSizeController.h"

#include <algorithm>

#include "engine/core/Reaction.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"

namespace game {

TIPTOE_COMPONENT(LayoutGroupSizeController);
TIPTOE_METHOD(LayoutGroupSizeController, Adapt);

void LayoutGroupSizeController::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("group", group);
    v("aspectRatio", aspectRatio);
    v("ignoreIndexes", ignoreIndexes);
    v("adaptInUpdate", adaptInUpdate);
}

void LayoutGroupSizeController::OnEnable() {
    group = GetComponent<engine::HorizontalOrVerticalLayoutGroup>();
}

void LayoutGroupSizeController::Update() {
    if (adaptInUpdate) Adapt();
}

void LayoutGroupSizeController::Adapt() {
    auto* own = GetComponent<engine::RectTransform>();
    auto* row = dynamic_cast<engine::HorizontalLayoutGroup*>(group.Get());
    // Only a horizontal group passes the cast; aspectRatio must be positive because it is a
    // divisor below.
    if (!own || !row || aspectRatio <= 0) return;
    const engine::Vector2 size = own->Size();
    engine::Transform* t = GetTransform();
    const int count = t->ChildCount();
    float free = size.x - row->spacing * static_cast<float>(count) -
                 static_cast<float>(row->padding.Horizontal());
    std::vector<engine::RectTransform*> sized;
    for (int i = 0; i < count; ++i) {
        auto* child = t->GetChild(i)->GetSceneObject()->GetComponent<engine::RectTransform>();
        if (!child) continue;
        // Ignored children keep their size, but their scaled width is taken from the free space.
        if (std::find(ignoreIndexes.begin(), ignoreIndexes.end(), i) != ignoreIndexes.end())
            free -= child->Size().x * child->GetTransform()->LocalScale().x;
        else
            sized.push_back(child);
    }
    // Also keeps n from being zero in the division.
    if (sized.empty()) return;
    const float height = std::max(0.f, size.y - static_cast<float>(row->padding.Vertical()));
    engine::Vector2 childSize{height * aspectRatio, height};
    const float n = static_cast<float>(sized.size());
    // Free width 550, height 100 and ratio 1.5 want 5 * 150 = 750, so each child gets 110 wide and
    // 110 / 1.5 = 73.3 high.
    if (free < childSize.x * n) {
        // Too many to fit: share what is free (never below nothing).
        const float side = std::max(0.f, free) / n;
        childSize = {side, side / aspectRatio};
    }
    for (engine::RectTransform* child : sized) child->SetSizeDelta(childSize);
}

}  // namespace game
