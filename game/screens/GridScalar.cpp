/*
 * Derives the cell size from the rectangle's height and leaves the placing to GridLayoutGroup.
 * Each of the four layout overrides calls UpdateCellSize before its base method, so that the base
 * works with a size that fits the current rectangle.
 */
#include "game/screens/GridScalar.h"

#include <algorithm>

#include "engine/core/Reflection.h"
#include "engine/ui/RectTransform.h"

namespace game {

TIPTOE_COMPONENT(GridScalar);

void GridScalar::Reflect(engine::FieldVisitor& v) {
    GridLayoutGroup::Reflect(v);
    v("ColumnCount", ColumnCount);
    v("RowCount", RowCount);
}

void GridScalar::UpdateCellSize() {
    constraint = Constraint::FixedColumnCount;
    constraintCount = std::max(1, ColumnCount);
    auto* rt = GetRectTransform();
    // With no rows the previous cellSize stays, which also avoids dividing by zero.
    if (!rt || RowCount <= 0) return;
    // Height 1000, vertical padding 20, spacing 4 and 20 rows give (1000 - 20 - 4 * 19) / 20 =
    // 45.2.
    const float side = (rt->Size().y - static_cast<float>(padding.Vertical()) -
                        spacing.y * static_cast<float>(RowCount - 1)) /
                       static_cast<float>(RowCount);
    const float c = std::max(0.f, side);
    cellSize = {c, c};
}

void GridScalar::CalculateLayoutInputHorizontal() {
    UpdateCellSize();
    GridLayoutGroup::CalculateLayoutInputHorizontal();
}

void GridScalar::CalculateLayoutInputVertical() {
    UpdateCellSize();
    GridLayoutGroup::CalculateLayoutInputVertical();
}

void GridScalar::SetLayoutHorizontal() {
    UpdateCellSize();
    GridLayoutGroup::SetLayoutHorizontal();
}

void GridScalar::SetLayoutVertical() {
    UpdateCellSize();
    GridLayoutGroup::SetLayoutVertical();
}

}  // namespace game
