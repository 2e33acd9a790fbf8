/*
 * Sizes and places the children of rows, columns and grids, and fits an object to its own content.
 * A rebuild first collects size wishes from the leaves up, then lets controllers set sizes from
 * the root down, first for widths and then for heights. Groups pick their children through
 * RectChildren, keep their totals through SetLayoutInputForAxis and place children through
 * SetChildAlongAxis. Heights come second because they may depend on the widths just set, as in a
 * grid that fits its columns to its width.
 */
#include "engine/ui/LayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void RectOffset::Reflect(FieldVisitor& v) {
    v("left", left);
    v("right", right);
    v("top", top);
    v("bottom", bottom);
}

RectTransform* LayoutGroup::GetRectTransform() const {
    return GetComponent<RectTransform>();
}

// The children a group lays out, in sibling order, which is also their order on screen before any
// reversal. Measuring and placing both use this list, so they agree on which children count.
std::vector<RectTransform*> LayoutGroup::RectChildren() const {
    std::vector<RectTransform*> out;
    Transform* t = GetTransform();
    for (int i = 0; i < t->ChildCount(); ++i) {
        SceneObject* child = t->GetChild(i)->GetSceneObject();
        if (!child->ActiveInHierarchy()) continue;
        auto* rt = child->GetComponent<RectTransform>();
        if (!rt) continue;
        auto* le = child->GetComponent<LayoutElement>();
        if (le && le->IsEnabled() && le->ignoreLayout) continue;
        out.push_back(rt);
    }
    return out;
}

float LayoutGroup::AlignmentOnAxis(int axis) const {
    return axis == 0 ? AnchorFractionX(childAlignment) : AnchorFractionFromTop(childAlignment);
}

// Where content starts, measured from the left or top edge. In a width of 300 with padding 10 on
// both sides, content of 180 leaves a surplus of 100; an alignment of 0.5 gives 10 + 50 = 60.
// Content that is too large makes the surplus negative and is shifted outwards by the same
// fraction.
float LayoutGroup::StartOffset(int axis, float requiredSpaceWithoutPadding) const {
    float required =
        requiredSpaceWithoutPadding + (axis == 0 ? padding.Horizontal() : padding.Vertical());
    float available = GetRectTransform()->Size()[axis];
    float surplus = available - required;
    return (axis == 0 ? padding.left : padding.top) + surplus * AlignmentOnAxis(axis);
}

// `pos` counts from the parent's left edge, or downwards from its top edge. Only the given axis is
// changed. A negative `size` keeps the child's present size.
void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos, float size) const {
    // Read before the anchors change, since the size of a stretched child depends on them.
    if (size < 0) size = child->Size()[axis];
    child->AnchoredPosition();  // reads back any outside move before the anchors change
    float edge = axis == 0 ? 0.f : 1.f;
    // With both anchors on one edge the parent's size no longer adds to the child's, so sizeDelta
    // is the size itself.
    child->anchorMin[axis] = child->anchorMax[axis] = edge;
    child->sizeDelta[axis] = size;
    Vector2 p = child->anchoredPosition;
    // The position is that of the pivot, and y runs upwards. For pos 10, size 40 and a pivot of
    // 0.5, x becomes 30 and y becomes -30.
    p[axis] = axis == 0 ? pos + size * child->pivot.x : -pos - size * (1 - child->pivot.y);
    child->SetAnchoredPosition(p);
}

void LayoutGroup::SetLayoutInputForAxis(float min, float preferred, float flexible, int axis) {
    totalMin_[axis] = min;
    // Keeps preferred at or above minimum, so the range between them, used as a divisor when
    // children shrink, is never negative.
    totalPreferred_[axis] = std::max(preferred, min);
    totalFlexible_[axis] = flexible;
}

void LayoutGroup::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("padding", padding);
    v("childAlignment", childAlignment);
}

// --- rows and columns ------------------------------------------------------------------------

LayoutSizes HorizontalOrVerticalLayoutGroup::ChildSizes(RectTransform* child, int axis,
                                                        bool controlSize, bool forceExpand) const {
    LayoutSizes s;
    // An uncontrolled child counts with the size it has now, as both minimum and preferred, so it
    // has nothing to give up when space is short.
    if (controlSize) {
        s = GetLayoutSizes(child->GetSceneObject(), axis);
    } else {
        s.min = s.preferred = child->Size()[axis];
    }
    // Gives every child a share of the surplus while keeping a larger share it asked for.
    if (forceExpand) s.flexible = std::max(s.flexible, 1.f);
    return s;
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
    float combinedPadding = axis == 0 ? padding.Horizontal() : padding.Vertical();
    bool controlSize = axis == 0 ? childControlWidth : childControlHeight;
    bool forceExpand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    float totalMin = combinedPadding, totalPreferred = combinedPadding, totalFlexible = 0;
    // True when the axis runs across the group: the width of a column or the height of a row.
    // Children then lie side by side on it, so the largest one decides; along the main axis their
    // sizes add up.
    bool alongOtherAxis = isVertical != (axis == 1);
    auto children = RectChildren();
    for (RectTransform* child : children) {
        LayoutSizes s = ChildSizes(child, axis, controlSize, forceExpand);
        if (alongOtherAxis) {
            totalMin = std::max(s.min + combinedPadding, totalMin);
            totalPreferred = std::max(s.preferred + combinedPadding, totalPreferred);
            totalFlexible = std::max(s.flexible, totalFlexible);
        } else {
            totalMin += s.min + spacing;
            totalPreferred += s.preferred + spacing;
            totalFlexible += s.flexible;
        }
    }
    // The loop adds a gap after every child, one too many. Three children of 50 with spacing 10
    // and a combined padding of 20 come to 20 + 150 + 30 - 10 = 190.
    if (!alongOtherAxis && !children.empty()) totalMin -= spacing, totalPreferred -= spacing;
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
    RectTransform* self = GetRectTransform();
    if (!self) return;
    float size = self->Size()[axis];
    bool controlSize = axis == 0 ? childControlWidth : childControlHeight;
    bool forceExpand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    float alignment = AlignmentOnAxis(axis);
    bool alongOtherAxis = isVertical != (axis == 1);
    auto children = RectChildren();
    // Only the placing order is reversed; sums and maxima do not depend on it.
    if (reverseArrangement) std::reverse(children.begin(), children.end());
    float innerSize = size - (axis == 0 ? padding.Horizontal() : padding.Vertical());

    if (alongOtherAxis) {
        for (RectTransform* child : children) {
            LayoutSizes s = ChildSizes(child, axis, controlSize, forceExpand);
            // The child fills the inner size but stays between its minimum and its upper limit.
            // With 180 inside, a minimum of 50 and a preferred 120, an inflexible child gets 120
            // and a flexible one 180. The inner max keeps the upper limit from falling below the
            // lower, which std::clamp requires.
            float required =
                std::clamp(innerSize, s.min, std::max(s.min, s.flexible > 0 ? size : s.preferred));
            if (controlSize) {
                SetChildAlongAxis(child, axis, StartOffset(axis, required), required);
            } else {
                float own = child->Size()[axis];
                SetChildAlongAxis(child, axis, StartOffset(axis, own));
            }
        }
        return;
    }

    // Along the main axis: shrink from preferred towards minimum sizes when space is short,
    // hand surplus to flexible children, and align what is left over.
    CalcAlongAxis(axis, isVertical);
    float pos = axis == 0 ? padding.left : padding.top;
    float itemFlexMultiplier = 0, minMaxLerp = 0;
    float surplus = size - totalPreferred_[axis];
    if (surplus > 0) {
        // With no flexible child the whole block is aligned; the padding is taken off because
        // StartOffset adds it back. Otherwise the surplus is divided by weight: 100 spare over
        // weights 1 and 3 gives 25 and 75.
        if (totalFlexible_[axis] == 0)
            pos = StartOffset(axis, totalPreferred_[axis] -
                                        (axis == 0 ? padding.Horizontal() : padding.Vertical()));
        else
            itemFlexMultiplier = surplus / totalFlexible_[axis];
    }
    // The share of the way from minimum to preferred that fits: a size of 150 between totals of
    // 100 and 200 gives 0.5. Equal totals would divide by zero; there each child's minimum is its
    // preferred size too, so 0 serves.
    if (totalMin_[axis] != totalPreferred_[axis])
        minMaxLerp =
            math::Clamp01((size - totalMin_[axis]) / (totalPreferred_[axis] - totalMin_[axis]));
    for (RectTransform* child : children) {
        LayoutSizes s = ChildSizes(child, axis, controlSize, forceExpand);
        float childSize =
            s.min + (s.preferred - s.min) * minMaxLerp + s.flexible * itemFlexMultiplier;
        if (controlSize) {
            SetChildAlongAxis(child, axis, pos, childSize);
        } else {
            // The child keeps its size and is aligned within its slot: 50 in a slot of 80 at 0.5
            // moves by 15.
            float own = child->Size()[axis];
            SetChildAlongAxis(child, axis, pos + (childSize - own) * alignment);
        }
        // Advances by the slot, not the child's own size, so an uncontrolled child still takes up
        // its share.
        pos += childSize + spacing;
    }
}

void HorizontalOrVerticalLayoutGroup::Reflect(FieldVisitor& v) {
    LayoutGroup::Reflect(v);
    v("spacing", spacing);
    v("childForceExpandWidth", childForceExpandWidth);
    v("childForceExpandHeight", childForceExpandHeight);
    v("childControlWidth", childControlWidth);
    v("childControlHeight", childControlHeight);
    v("reverseArrangement", reverseArrangement);
}

// --- grid ------------------------------------------------------------------------------------

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
    int n = static_cast<int>(RectChildren().size());
    int minColumns = 1, preferredColumns = 1;
    if (constraint == Constraint::FixedColumnCount) {
        minColumns = preferredColumns = std::max(1, constraintCount);
    } else if (constraint == Constraint::FixedRowCount) {
        int rows = std::max(1, constraintCount);
        // Division rounded up: 7 children in 3 rows need 3 columns.
        minColumns = preferredColumns = (n + rows - 1) / rows;
    } else {
        // Prefers a nearly square grid, so 10 children ask for 4 columns, while the minimum stays
        // at one.
        preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
    }
    auto width = [&](int columns) {
        // The last column has no gap after it, so one spacing comes off.
        return padding.Horizontal() + (cellSize.x + spacing.x) * columns - spacing.x;
    };
    SetLayoutInputForAxis(width(minColumns), width(preferredColumns), -1, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
    int n = static_cast<int>(RectChildren().size());
    int rows = 1;
    if (constraint == Constraint::FixedColumnCount) {
        int columns = std::max(1, constraintCount);
        rows = (n + columns - 1) / columns;
    } else if (constraint == Constraint::FixedRowCount) {
        rows = std::max(1, constraintCount);
    } else {
        // Uses the width the horizontal pass has settled, so this must run after it. A width of
        // 320 with padding 20, cells of 90 and gaps of 10 gives 310 / 100, hence 3 columns. The
        // 0.001 keeps an exact fit from losing a column to float rounding.
        float width = GetRectTransform()->Size().x;
        int columns = std::max(
            1, static_cast<int>(std::floor((width - padding.Horizontal() + spacing.x + 0.001f) /
                                           (cellSize.x + spacing.x))));
        rows = (n + columns - 1) / columns;
    }
    float h = padding.Vertical() + (cellSize.y + spacing.y) * rows - spacing.y;
    SetLayoutInputForAxis(h, h, -1, 1);
}

// Places the cells on one axis only; the other axis is left to the other pass. Both work out the
// same rows and columns from the current size, so a child's cell is settled by its index alone.
void GridLayoutGroup::SetCellsAlongAxis(int axis) {
    RectTransform* self = GetRectTransform();
    if (!self) return;
    auto children = RectChildren();
    int n = static_cast<int>(children.size());
    if (n == 0) return;
    Vector2 size = self->Size();
    int cellCountX = 1, cellCountY = 1;
    if (constraint == Constraint::FixedColumnCount) {
        cellCountX = std::max(1, constraintCount);
        cellCountY = (n + cellCountX - 1) / cellCountX;
    } else if (constraint == Constraint::FixedRowCount) {
        cellCountY = std::max(1, constraintCount);
        cellCountX = (n + cellCountY - 1) / cellCountY;
    } else {
        // How many cells fit, at least one. One gap is added to the space because the last cell
        // needs none after it. A cell and gap that add up to zero or less would make the division
        // meaningless, so they count as one.
        auto fit = [](float avail, float cell, float gap) {
            return cell + gap <= 0 ? 1
                                   : std::max(1, static_cast<int>(std::floor(
                                                     (avail + gap + 0.001f) / (cell + gap))));
        };
        cellCountX = fit(size.x - padding.Horizontal(), cellSize.x, spacing.x);
        cellCountY = fit(size.y - padding.Vertical(), cellSize.y, spacing.y);
    }
    // Splits the corner into two flags: value 3 gives 1 and 1, which mirrors both columns and rows
    // below.
    int cornerX = static_cast<int>(startCorner) % 2;
    int cornerY = static_cast<int>(startCorner) / 2;
    int cellsPerMainAxis, actualX, actualY;
    if (startAxis == Axis::Horizontal) {
        cellsPerMainAxis = cellCountX;
        // Only the cells in use are aligned: two children in a grid of three columns make a block
        // two wide. The early return for no children keeps the clamp's upper bound at 1 or more.
        actualX = std::clamp(cellCountX, 1, n);
        actualY = std::clamp(cellCountY, 1, (n + cellsPerMainAxis - 1) / cellsPerMainAxis);
    } else {
        cellsPerMainAxis = cellCountY;
        actualY = std::clamp(cellCountY, 1, n);
        actualX = std::clamp(cellCountX, 1, (n + cellsPerMainAxis - 1) / cellsPerMainAxis);
    }
    Vector2 required{actualX * cellSize.x + (actualX - 1) * spacing.x,
                     actualY * cellSize.y + (actualY - 1) * spacing.y};
    float start = StartOffset(axis, required[axis]);
    for (int i = 0; i < n; ++i) {
        int posX, posY;
        if (startAxis == Axis::Horizontal) {
            posX = i % cellsPerMainAxis;
            posY = i / cellsPerMainAxis;
        } else {
            posX = i / cellsPerMainAxis;
            posY = i % cellsPerMainAxis;
        }
        // Mirrors within the used cells, so in a block three wide column 0 becomes column 2 and
        // the block itself stays where alignment put it.
        if (cornerX == 1) posX = actualX - 1 - posX;
        if (cornerY == 1) posY = actualY - 1 - posY;
        int cell = axis == 0 ? posX : posY;
        SetChildAlongAxis(children[i], axis, start + (cellSize[axis] + spacing[axis]) * cell,
                          cellSize[axis]);
    }
}

void GridLayoutGroup::Reflect(FieldVisitor& v) {
    LayoutGroup::Reflect(v);
    v("startCorner", startCorner);
    v("startAxis", startAxis);
    v("cellSize", cellSize);
    v("spacing", spacing);
    v("constraint", constraint);
    v("constraintCount", constraintCount);
}

// --- fitter and rebuild ----------------------------------------------------------------------

void ContentSizeFitter::Fit(int axis) {
    FitMode mode = axis == 0 ? horizontalFit : verticalFit;
    auto* rt = GetComponent<RectTransform>();
    if (mode == FitMode::Unconstrained || !rt) return;
    // Asks the elements on this same object, so their inputs for the axis must have been
    // calculated first, as the rebuild does.
    LayoutSizes s = GetLayoutSizes(GetSceneObject(), axis);
    rt->SetSizeWithCurrentAnchors(axis, mode == FitMode::MinSize ? s.min : s.preferred);
}

void ContentSizeFitter::Reflect(FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("horizontalFit", horizontalFit);
    v("verticalFit", verticalFit);
}

namespace {
// Post-order for the size questions (children before parents), pre-order for the controllers.
void CollectElements(SceneObject* o, std::vector<ILayoutElement*>& out) {
    // An inactive object ends the walk, leaving out everything beneath it.
    if (!o->ActiveInHierarchy()) return;
    // Children go first because a parent's totals are made from what its children report.
    for (const auto& child : o->Children()) CollectElements(child.get(), out);
    for (const auto& c : o->Components())
        if (auto* e = ComponentCast<ILayoutElement>(c.get()); e && c->IsEnabled()) out.push_back(e);
}
void CollectControllers(SceneObject* o, std::vector<ILayoutController*>& out) {
    if (!o->ActiveInHierarchy()) return;
    // The object's own controllers go before its children's: a parent must size a child before
    // that child divides the space among its own children.
    for (const auto& c : o->Components())
        if (auto* l = ComponentCast<ILayoutController>(c.get()); l && c->IsEnabled())
            out.push_back(l);
    for (const auto& child : o->Children()) CollectControllers(child.get(), out);
}
}  // namespace

// Lays out the active subtree at once. The order of the four passes matters: width wishes, widths,
// height wishes, heights. The lists hold plain pointers, so the hooks called here must not destroy
// components of the subtree.
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* root) {
    if (!root) return;
    SceneObject* o = root->GetSceneObject();
    std::vector<ILayoutElement*> elements;
    CollectElements(o, elements);
    for (ILayoutElement* e : elements) e->CalculateLayoutInputHorizontal();
    // Controllers are gathered per pass: a horizontal pass may switch nothing on or off, but
    // a controller's own hook (a grid that resizes its cells) may read what the last pass set.
    std::vector<ILayoutController*> controllers;
    CollectControllers(o, controllers);
    for (ILayoutController* c : controllers) c->SetLayoutHorizontal();
    // Runs only after the widths are set, so elements whose height follows from their width
    // measure the final one.
    for (ILayoutElement* e : elements) e->CalculateLayoutInputVertical();
    for (ILayoutController* c : controllers) c->SetLayoutVertical();
}

TIPTOE_COMPONENT(HorizontalLayoutGroup);
TIPTOE_COMPONENT(VerticalLayoutGroup);
TIPTOE_COMPONENT(GridLayoutGroup);
TIPTOE_COMPONENT(ContentSizeFitter);

}  // namespace engine
