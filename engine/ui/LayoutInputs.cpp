#include "engine/ui/LayoutInputs.h"

#include <algorithm>
#include <typeinfo>

#include "engine/core/ComponentCast.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {
// Marks the end of an object's children, so that two trees of the same objects in another
// shape read apart.
constexpr std::uint32_t kEndOfChildren = 0xfffffffeu;

// What a component's class is to the layout, worked out once per class.
enum class Kind : std::uint8_t {
    Unknown,
    Other,
    Rect,
    Text,
    Image,
    Element,
    Line,
    Grid,
    Fitter,
    Canvas,
    Strange
};

template <class T>
bool Exactly(Component* c) {
    return ComponentCast<T>(c) && typeid(*c) == typeid(T);
}

Kind Classify(Component* c) {
    // Exact classes only: a class derived from one of these may read settings of its own,
    // and counts as a layout part of a kind not read here.
    if (Exactly<RectTransform>(c)) return Kind::Rect;
    if (Exactly<Text>(c)) return Kind::Text;
    if (Exactly<Image>(c)) return Kind::Image;
    if (Exactly<LayoutElement>(c)) return Kind::Element;
    if (Exactly<HorizontalLayoutGroup>(c) || Exactly<VerticalLayoutGroup>(c)) return Kind::Line;
    if (Exactly<GridLayoutGroup>(c)) return Kind::Grid;
    if (Exactly<ContentSizeFitter>(c)) return Kind::Fitter;
    if (ComponentCast<Canvas>(c)) return Kind::Canvas;
    if (ComponentCast<ILayoutElement>(c) || ComponentCast<ILayoutController>(c) ||
        ComponentCast<RectTransform>(c))
        return Kind::Strange;
    return Kind::Other;
}

Kind KindOf(Component* c) {
    return KindBySlot(c, Classify);
}
}  // namespace

void LayoutInputs::AddGroup(const LayoutGroup& group) {
    Add(group.padding.left), Add(group.padding.right);
    Add(group.padding.top), Add(group.padding.bottom);
    Add(static_cast<int>(group.childAlignment));
}

void LayoutInputs::Read(const SceneObject* root) {
    Restart();
    known_ = true;
    ReadObject(root);
}

void LayoutInputs::ReadObject(const SceneObject* o) {
    if (!o->ActiveInHierarchy()) return;
    Add(static_cast<const void*>(o));
    if (const Transform* t = o->GetTransform()) {
        const Vector3 p = t->LocalPosition();  // a move from outside is read back by the sync
        Add(p.x), Add(p.y);
    }
    for (const auto& c : o->Components()) {
        Component* comp = c.get();
        const Kind kind = KindOf(comp);
        // A layout reads rectangles, layout elements and controllers and the canvas's scale
        // only: a button or a script beside them changes nothing of it, coming or going.
        if (kind == Kind::Other) continue;
        Add(static_cast<const void*>(comp));
        Add(comp->IsEnabled());
        switch (kind) {
            case Kind::Rect: {
                auto* rt = static_cast<RectTransform*>(comp);
                Add(rt->anchorMin), Add(rt->anchorMax), Add(rt->pivot);
                Add(rt->anchoredPosition), Add(rt->sizeDelta);
                break;
            }
            case Kind::Text: {
                auto* text = static_cast<Text*>(comp);
                AddHash(text->GetText());
                Add(static_cast<const void*>(text->GetFont()));
                Add(text->fontSize), Add(text->lineSpacing), Add(text->wrap);
                break;
            }
            case Kind::Image: {
                auto* image = static_cast<Image*>(comp);
                Add(static_cast<const void*>(image->sprite.get()));
                Add(image->SpriteSize());
                break;
            }
            case Kind::Element: {
                auto* le = static_cast<LayoutElement*>(comp);
                Add(le->ignoreLayout), Add(le->layoutPriority);
                Add(le->minWidth), Add(le->minHeight), Add(le->preferredWidth);
                Add(le->preferredHeight), Add(le->flexibleWidth), Add(le->flexibleHeight);
                break;
            }
            case Kind::Line: {
                auto* line = ComponentCast<HorizontalOrVerticalLayoutGroup>(comp);
                AddGroup(*line);
                Add(line->spacing), Add(line->childForceExpandWidth);
                Add(line->childForceExpandHeight), Add(line->childControlWidth);
                Add(line->childControlHeight), Add(line->reverseArrangement);
                break;
            }
            case Kind::Grid: {
                auto* grid = ComponentCast<GridLayoutGroup>(comp);
                AddGroup(*grid);
                Add(static_cast<int>(grid->startCorner)), Add(static_cast<int>(grid->startAxis));
                Add(grid->cellSize), Add(grid->spacing);
                Add(static_cast<int>(grid->constraint)), Add(grid->constraintCount);
                break;
            }
            case Kind::Fitter: {
                auto* fitter = ComponentCast<ContentSizeFitter>(comp);
                Add(static_cast<int>(fitter->horizontalFit));
                Add(static_cast<int>(fitter->verticalFit));
                break;
            }
            case Kind::Canvas:
                Add(ComponentCast<Canvas>(comp)->ScaleFactor());
                break;
            case Kind::Strange:
                known_ = false;
                break;
            case Kind::Unknown:  // KindOf never gives it
            case Kind::Other:    // passed over above
                break;
        }
    }
    for (const auto& child : o->Children()) ReadObject(child.get());
    Add(kEndOfChildren);
}

}  // namespace engine
