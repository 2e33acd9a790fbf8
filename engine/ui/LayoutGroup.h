#pragma once

// Layout groups place (and optionally size) the children of their object. A layout runs in two
// passes, widths first, then heights: each pass first asks every layout element for its sizes
// from the leaves up, then lets every controller set its children from the root down, so a
// group sized by its parent lays out its own children with the new size.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/TextAnchor.h"

namespace engine {

class RectTransform;

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int Horizontal() const { return left + right; }
    int Vertical() const { return top + bottom; }
    void Reflect(FieldVisitor& v);
};

// Something that sets rectangles in the layout passes (groups, size fitters).
class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};

class LayoutGroup : public Behaviour, public ILayoutElement, public ILayoutController {
public:
    RectTransform* GetRectTransform() const;
    // The children it arranges: active, with a RectTransform, not ignoring layout.
    std::vector<RectTransform*> RectChildren() const;

    float MinWidth() const override { return totalMin_[0]; }
    float PreferredWidth() const override { return totalPreferred_[0]; }
    float FlexibleWidth() const override { return totalFlexible_[0]; }
    float MinHeight() const override { return totalMin_[1]; }
    float PreferredHeight() const override { return totalPreferred_[1]; }
    float FlexibleHeight() const override { return totalFlexible_[1]; }

    void Reflect(FieldVisitor& v) override;

    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

protected:
    // Places a child along an axis (0 x from the left edge, 1 y from the top edge); a negative
    // size keeps the child's own size.
    void SetChildAlongAxis(RectTransform* child, int axis, float pos, float size = -1) const;
    // Start of content of this size along the axis, after padding and alignment.
    float StartOffset(int axis, float requiredSpaceWithoutPadding) const;
    float AlignmentOnAxis(int axis) const;
    void SetLayoutInputForAxis(float min, float preferred, float flexible, int axis);

    float totalMin_[2] = {0, 0}, totalPreferred_[2] = {0, 0}, totalFlexible_[2] = {0, 0};
};

// Children in a row or a column.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    void Reflect(FieldVisitor& v) override;

    float spacing = 0;
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;
    bool childControlWidth = false;  // false: children keep their own width, only move
    bool childControlHeight = false;
    bool reverseArrangement = false;

protected:
    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);

private:
    LayoutSizes ChildSizes(RectTransform* child, int axis, bool controlSize,
                           bool forceExpand) const;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    void CalculateLayoutInputHorizontal() override { CalcAlongAxis(0, false); }
    void CalculateLayoutInputVertical() override { CalcAlongAxis(1, false); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, false); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, false); }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    void CalculateLayoutInputHorizontal() override { CalcAlongAxis(0, true); }
    void CalculateLayoutInputVertical() override { CalcAlongAxis(1, true); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, true); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, true); }
};

// Children in cells of one size, row by row or column by column.
class GridLayoutGroup : public LayoutGroup {
public:
    enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
    enum class Axis { Horizontal, Vertical };
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override { SetCellsAlongAxis(0); }
    void SetLayoutVertical() override { SetCellsAlongAxis(1); }
    void Reflect(FieldVisitor& v) override;

    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;
    Vector2 cellSize{100, 100};
    Vector2 spacing{0, 0};
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

protected:
    void SetCellsAlongAxis(int axis);
};

// Sizes its own rectangle to the minimum or preferred size of its content (a scroll view's
// content under a grid, a label that grows with its text).
class ContentSizeFitter : public Behaviour, public ILayoutController {
public:
    enum class FitMode { Unconstrained, MinSize, PreferredSize };
    void SetLayoutHorizontal() override { Fit(0); }
    void SetLayoutVertical() override { Fit(1); }
    void Reflect(FieldVisitor& v) override;

    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

private:
    void Fit(int axis);
};

// Runs the layout passes of a subtree now, without waiting for the frame's layout.
class LayoutRebuilder {
public:
    static void ForceRebuildLayoutImmediate(RectTransform* root);
};

}  // namespace engine

TIPTOE_ENUM(engine::GridLayoutGroup::Corner, {"UpperLeft", 0}, {"UpperRight", 1}, {"LowerLeft", 2},
            {"LowerRight", 3})
TIPTOE_ENUM(engine::GridLayoutGroup::Axis, {"Horizontal", 0}, {"Vertical", 1})
TIPTOE_ENUM(engine::GridLayoutGroup::Constraint, {"Flexible", 0}, {"FixedColumnCount", 1},
            {"FixedRowCount", 2})
TIPTOE_ENUM(engine::ContentSizeFitter::FitMode, {"Unconstrained", 0}, {"MinSize", 1},
            {"PreferredSize", 2})
