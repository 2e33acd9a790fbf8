/*
 * Builds small trees of rects under layout groups, runs the layout by hand and compares the
 * resulting sizes and edges with sums worked out in the tests. Layout is run either by rebuilding
 * one root or by updating all canvases, with no frame stepped. Local positions refer to a rect's
 * pivot, so the tests add the rect's own xMin or yMax to get the edge that they compare.
 */
#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollRect.h"

using namespace engine;
using namespace uitest;

namespace {

// A grid whose square cells follow the grid's height: the cell size is recomputed in each
// layout pass before the cells are placed, as the game's square grids do.
class SquareGrid : public GridLayoutGroup {
public:
    // The number of rows sets the cell size; the number of columns only decides where a row wraps.
    int columnCount = 12, rowCount = 20;
    // The cell width depends on the grid's height, so the size has to be set before the base class
    // places the columns with it.
    void SetLayoutHorizontal() override {
        Resize();
        GridLayoutGroup::SetLayoutHorizontal();
    }
    // Repeated because the height may have changed since the horizontal pass, and the rows must be
    // placed with a cell size that fits it.
    void SetLayoutVertical() override {
        Resize();
        GridLayoutGroup::SetLayoutVertical();
    }

private:
    // Solves rowCount * c + (rowCount - 1) * spacing.y + vertical padding = height for c. A height
    // of 200 with 20 rows and no spacing or padding gives 10. rowCount must not be 0, and the
    // grid's width is never looked at, so the columns may not fill it.
    void Resize() {
        constraint = Constraint::FixedColumnCount;
        constraintCount = columnCount;
        float h = GetRectTransform()->Size().y;
        float c = (h - padding.Vertical() - spacing.y * (rowCount - 1)) / rowCount;
        cellSize = {c, c};
    }
};

// Sizes the children of a row to squares that fill its height, shrinking them when the row is
// too short for all of them, as the game's icon rows do.
void SizeRowChildren(HorizontalLayoutGroup* group, float aspect) {
    // Reads the row's current size, so the row must have its final size before this is called.
    Vector2 size = group->GetRectTransform()->Size();
    auto children = group->RectChildren();
    float n = static_cast<float>(children.size());
    float free = size.x - group->spacing * n - group->padding.Horizontal();
    float h = size.y - group->padding.Vertical();
    Vector2 child{h * aspect, h};
    // Squares in a 400 x 100 row: three need 300 and stay 100 wide, while five would need 500, so
    // each shrinks to 400 / 5 = 80. Dividing the width by aspect keeps the shape when it shrinks.
    if (free < child.x * n) child = {free / n, free / n / aspect};
    // A size delta equals the real size only while a child's anchors coincide; for a child with
    // stretched anchors it would be added to the anchored span.
    for (RectTransform* c : children) c->SetSizeDelta(child);
}

}  // namespace

TEST(GridLayoutGroup, SquareCellsFollowTheHeight) {
    Runtime rt;
    Canvas* canvas = MakeCanvas(rt, 1080, 1920);
    RectTransform* gridRect = MakeRect("Grid", T(canvas), {120, 200}, {0.5f, 0.5f});
    auto* grid = gridRect->GetSceneObject()->AddComponent<SquareGrid>();
    std::vector<RectTransform*> cells;
    // Thirty cells in 12 columns make two full rows and one of six. They start at 50 x 50, so the
    // 10 x 10 found later can only come from the grid.
    for (int i = 0; i < 30; ++i) cells.push_back(MakeRect("Cell", T(gridRect), {50, 50}));
    LayoutRebuilder::ForceRebuildLayoutImmediate(gridRect);

    EXPECT_FLOAT_EQ(grid->cellSize.x, 10);
    EXPECT_FLOAT_EQ(grid->cellSize.y, 10);
    Rect g = gridRect->GetRect();
    // The first cell, the end of row 0, the start of row 1 and the last cell. Cell 29 belongs at
    // column 5, row 2, which is 50 from the left and 20 from the top.
    for (int i : {0, 11, 12, 29}) {
        SCOPED_TRACE(i);
        Rect r = cells[i]->GetRect();
        Vector3 p = cells[i]->GetTransform()->LocalPosition();
        EXPECT_FLOAT_EQ(r.width, 10);
        EXPECT_FLOAT_EQ(r.height, 10);
        // Row by row from the upper left: column i % 12, row i / 12.
        EXPECT_NEAR(p.x + r.xMin() - g.xMin(), 10.f * (i % 12), 1e-3f);
        // Measured downwards from the grid's top edge, because y grows upwards while rows run
        // down.
        EXPECT_NEAR(g.yMax() - (p.y + r.yMax()), 10.f * (i / 12), 1e-3f);
    }
}

TEST(GridLayoutGroup, StartCornerAxisAndSpacing) {
    Runtime rt;
    Canvas* canvas = MakeCanvas(rt, 1080, 1920);
    RectTransform* gridRect = MakeRect("Grid", T(canvas), {300, 300});
    auto* grid = gridRect->GetSceneObject()->AddComponent<GridLayoutGroup>();
    grid->cellSize = {50, 40};
    grid->spacing = {10, 5};
    grid->padding = {.left = 7, .right = 0, .top = 3, .bottom = 0};
    // Two fixed rows and three cells need two columns. With the vertical start axis, cells 0 and 1
    // fill the first column and cell 2 starts the next.
    grid->constraint = GridLayoutGroup::Constraint::FixedRowCount;
    grid->constraintCount = 2;
    grid->startAxis = GridLayoutGroup::Axis::Vertical;
    grid->startCorner = GridLayoutGroup::Corner::UpperRight;
    std::vector<RectTransform*> cells;
    for (int i = 0; i < 3; ++i) cells.push_back(MakeRect("Cell", T(gridRect), {1, 1}));
    LayoutRebuilder::ForceRebuildLayoutImmediate(gridRect);
    // Two columns, filled top to bottom, the first column on the right.
    auto left = [&](int i) {
        // The grid is 300 wide with its pivot in the middle, so adding 150 turns an offset from
        // the pivot into a distance from the left edge.
        return cells[i]->GetTransform()->LocalPosition().x + cells[i]->GetRect().xMin() + 150;
    };
    auto top = [&](int i) {
        return 150 - (cells[i]->GetTransform()->LocalPosition().y + cells[i]->GetRect().yMax());
    };
    // One column step is 50 + 10 = 60. UpperRight swaps the order of the columns, but the block
    // still starts at the left padding and is not pushed against the grid's right edge.
    EXPECT_NEAR(left(0), 7 + 60, 1e-3f);
    EXPECT_NEAR(top(0), 3, 1e-3f);
    EXPECT_NEAR(left(1), 7 + 60, 1e-3f);
    // One row step is the 40 high cell plus 5 of spacing.
    EXPECT_NEAR(top(1), 3 + 45, 1e-3f);
    EXPECT_NEAR(left(2), 7, 1e-3f);
    // The top padding 3, two cells of 40 and one gap of 5.
    EXPECT_NEAR(grid->PreferredHeight(), 3 + 85, 1e-3f);
}

TEST(HorizontalLayoutGroup, PlacesChildrenThatAnotherComponentSizes) {
    // Three icons fit at full height and five do not, so the two counts take both paths of
    // SizeRowChildren.
    for (int count : {3, 5}) {
        SCOPED_TRACE(count);
        Runtime rt;
        Canvas* canvas = MakeCanvas(rt, 1080, 1920);
        RectTransform* row = MakeRect("Row", T(canvas), {400, 100});
        auto* group = row->GetSceneObject()->AddComponent<HorizontalLayoutGroup>();
        // With expansion off, the row of three stays packed from the left although 100 units are
        // spare.
        group->childForceExpandWidth = group->childForceExpandHeight = false;
        std::vector<RectTransform*> kids;
        for (int i = 0; i < count; ++i) kids.push_back(MakeRect("Icon", T(row), {30, 30}));
        // The sizes are set before the layout runs, because the group places each child by the
        // size it finds.
        SizeRowChildren(group, 1);
        rt.Get<UISystem>().ForceUpdateCanvases();
        float side = count == 3 ? 100 : 80;
        for (int i = 0; i < count; ++i) {
            EXPECT_FLOAT_EQ(kids[i]->Size().x, side);  // the group kept the sizes it was given
            EXPECT_FLOAT_EQ(kids[i]->Size().y, side);
            float left = kids[i]->GetTransform()->LocalPosition().x + kids[i]->GetRect().xMin();
            // The row is 400 wide around its centre, so its left edge is at -200 and each icon
            // starts where the one before it ends.
            EXPECT_NEAR(left, -200 + side * i, 1e-3f);
        }
    }
}

TEST(VerticalLayoutGroup, ControlledSizesShareSpaceByFlexibility) {
    Runtime rt;
    Canvas* canvas = MakeCanvas(rt, 1080, 1920);
    RectTransform* col = MakeRect("Column", T(canvas), {200, 500});
    auto* group = col->GetSceneObject()->AddComponent<VerticalLayoutGroup>();
    // With control on, the group writes the children's sizes itself, replacing the 1 x 1 they are
    // made with. Height expansion is off so that only the flexible values decide who grows.
    group->childControlWidth = group->childControlHeight = true;
    group->childForceExpandHeight = false;
    group->spacing = 10;
    group->padding = {.left = 5, .right = 5, .top = 20, .bottom = 20};
    auto add = [&](float preferred, float flexible) {
        RectTransform* r = MakeRect("Item", T(col), {1, 1});
        auto* le = r->GetSceneObject()->AddComponent<LayoutElement>();
        le->preferredHeight = preferred;
        le->flexibleHeight = flexible;
        return r;
    };
    RectTransform* a = add(100, 0);
    RectTransform* b = add(50, 1);
    RectTransform* c = add(50, 3);
    rt.Get<UISystem>().ForceUpdateCanvases();
    // 460 inside the padding, 20 of spacing, 200 preferred: 240 spare shared 1 : 3.
    EXPECT_FLOAT_EQ(a->Size().y, 100);
    // Four shares of the 240 spare make 60 each: b gets 50 + 60 and c gets 50 + 180. The item with
    // flexibility 0 stays at its preferred height.
    EXPECT_FLOAT_EQ(b->Size().y, 110);
    EXPECT_FLOAT_EQ(c->Size().y, 230);
    EXPECT_FLOAT_EQ(a->Size().x, 190);
    // The distance from the column's top to the top of b: padding 20, the 100 high first item and
    // one gap of 10.
    EXPECT_NEAR(
        col->GetRect().yMax() - (b->GetTransform()->LocalPosition().y + b->GetRect().yMax()),
        20 + 100 + 10, 1e-3f);
}

TEST(ScrollRect, NormalizedPositionAfterForcedRebuild) {
    Runtime rt;
    Canvas* canvas = MakeCanvas(rt, 1080, 1920);
    RectTransform* view = MakeRect("View", T(canvas), {300, 400});
    // Anchored and pivoted at the top centre, so the content grows downwards from the view's top
    // edge and its anchored y is the distance scrolled.
    RectTransform* content = MakeRect("Content", T(view), {300, 0}, {0.5f, 1}, {0.5f, 1});
    auto* group = content->GetSceneObject()->AddComponent<VerticalLayoutGroup>();
    group->childForceExpandHeight = false;
    // The content is made with height 0; the fitter gives it the group's preferred height, 10
    // tiles of 100.
    content->GetSceneObject()->AddComponent<ContentSizeFitter>()->verticalFit =
        ContentSizeFitter::FitMode::PreferredSize;
    for (int i = 0; i < 10; ++i) MakeRect("Tile", T(content), {300, 100});
    auto* scroll = view->GetSceneObject()->AddComponent<ScrollRect>();
    scroll->content = content;
    // The content must have its height before the scroll position means anything, since that
    // depends on how far the content overhangs the view.
    LayoutRebuilder::ForceRebuildLayoutImmediate(content);
    EXPECT_FLOAT_EQ(content->Size().y, 1000);
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 1, 1e-4f);  // starts at the top
    scroll->SetVerticalNormalizedPosition(0);
    // Position 1 is the top and 0 the bottom. The content overhangs the view by 1000 - 400 = 600,
    // so 0 moves it up by 600 and 0.5 by 300.
    EXPECT_NEAR(content->AnchoredPosition().y, 600, 1e-3f);
    scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(content->AnchoredPosition().y, 300, 1e-3f);
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 0.5f, 1e-4f);
}
