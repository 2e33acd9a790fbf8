#pragma once

#include "engine/ui/LayoutGroup.h"

namespace game {

// A grid of square cells sized by its height: ColumnCount columns of cells, RowCount of which
// fill the rectangle from top to bottom whatever the screen's aspect.
class GridScalar : public engine::GridLayoutGroup {
public:
    int ColumnCount = 12;
    int RowCount = 20;

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
    void Reflect(engine::FieldVisitor& v) override;

    // The grid becomes ColumnCount fixed columns of square cells, RowCount of them to its height.
    void UpdateCellSize();
};

}  // namespace game
