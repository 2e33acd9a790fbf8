#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/SafeArea.h"

using namespace engine;
using namespace uitest;

namespace {
// The tolerance is absolute. Coordinates here reach about 2400, where neighbouring floats are
// roughly 0.0002 apart, so 0.001 leaves room for a few rounding steps.
void ExpectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 1e-3f);
    EXPECT_NEAR(r.y, y, 1e-3f);
    EXPECT_NEAR(r.width, w, 1e-3f);
    EXPECT_NEAR(r.height, h, 1e-3f);
}
}  // namespace

TEST(Canvas, ScalesReferenceResolutionByTheSmallerRatioOrTheMatchFactor) {
    Runtime rt;
    Canvas* c = MakeCanvas(rt, 1080, 1920);
    // Both ratios to the 1080 x 1920 reference are 0.5. In the next two cases they differ, 1 and
    // 1.25, then 2 and 1, and the smaller one wins, so the reference area always fits in the
    // window.
    EXPECT_FLOAT_EQ(c->ScaleFor(540, 960), 0.5f);
    EXPECT_FLOAT_EQ(c->ScaleFor(1080, 2400), 1.f);  // taller phone: width limits
    EXPECT_FLOAT_EQ(c->ScaleFor(2160, 1920), 1.f);  // wide window: height limits
    c->screenMatchMode = Canvas::ScaleMode::MatchWidthOrHeight;
    c->matchWidthOrHeight = 1;
    // A match factor of 1 follows the height alone: 2400 / 1920 = 1.25.
    EXPECT_FLOAT_EQ(c->ScaleFor(1080, 2400), 1.25f);
    c->matchWidthOrHeight = 0.5f;
    // The ratios are 0.5 and 2. The blend is geometric, so halving and doubling cancel out to 1; a
    // plain average would give 1.25.
    EXPECT_NEAR(c->ScaleFor(540, 3840), 1.f, 1e-5f);  // halved width, doubled height
}

TEST(RectTransform, AnchorsAndPivotsAtTwoWindowSizes) {
    struct Case {
        int w, h;
        float scale;
    };
    // The design size, the same shape at half scale, and a taller window at scale 1 whose canvas
    // is 2400 units high.
    for (Case k : {Case{1080, 1920, 1}, Case{540, 960, 0.5f}, Case{1080, 2400, 1}}) {
        SCOPED_TRACE(k.h);
        Runtime rt;
        Canvas* canvas = MakeCanvas(rt, k.w, k.h);
        // A 200 x 100 box hanging from the top-right corner, 20 in and 30 down.
        RectTransform* box = MakeRect("Box", T(canvas), {200, 100}, {1, 1}, {1, 1}, {-20, -30});
        // A bar stretched along the bottom: 40 in from each side, 150 high.
        RectTransform* bar = MakeRect("Bar", T(canvas), {0, 150}, {0, 0}, {0.5f, 0});
        bar->anchorMax = {1, 0};
        // With the anchors at the two bottom corners, the offsets are distances from those
        // corners. Together they set both position and size, here a width of 1080 - 80 = 1000.
        bar->SetOffsetMin({40, 0});
        bar->SetOffsetMax({-40, 150});
        // A child centred in the box, pivot at its lower left.
        RectTransform* dot = MakeRect("Dot", T(box), {10, 10}, {0.5f, 0.5f}, {0, 0});
        rt.Get<UISystem>().ForceUpdateCanvases();

        float cw = k.w / k.scale, ch = k.h / k.scale;  // canvas size in units
        // GetRect is relative to the pivot and in canvas units, so it is the same in every window.
        // With the pivot at the top right, the box lies wholly at negative coordinates.
        ExpectRect(box->GetRect(), -200, -100, 200, 100);
        // The right edge is at cw - 20 and the top at ch - 30, and the box's size is taken off
        // those. In the 540 x 960 window the lower left corner is at (860 * 0.5, 1790 * 0.5) =
        // {430, 895}.
        ExpectRect(box->ScreenRect(), (cw - 220) * k.scale, (ch - 130) * k.scale, 200 * k.scale,
                   100 * k.scale);
        ExpectRect(bar->GetRect(), -(cw - 80) / 2, 0, cw - 80, 150);
        ExpectRect(bar->ScreenRect(), 40 * k.scale, 0, (cw - 80) * k.scale, 150 * k.scale);
        // The box's centre is at {cw - 120, ch - 80}. The dot's pivot is its own lower left
        // corner, so its rect starts there instead of being centred on it.
        ExpectRect(dot->ScreenRect(), (cw - 120) * k.scale, (ch - 80) * k.scale, 10 * k.scale,
                   10 * k.scale);
        EXPECT_NEAR(bar->OffsetMin().x, 40, 1e-3f);
        EXPECT_NEAR(bar->OffsetMax().x, -40, 1e-3f);
    }
}

TEST(RectTransform, KeepsAnchoredPositionOnResizeAndReadsBackMovedTransforms) {
    Runtime rt;
    Canvas* canvas = MakeCanvas(rt, 1080, 1920);
    RectTransform* box = MakeRect("Box", T(canvas), {100, 100}, {1, 1}, {1, 1}, {-10, -10});
    UISystem& ui = rt.Get<UISystem>();
    ui.ForceUpdateCanvases();
    ui.SetScreenSize(1080, 2400);
    ui.ForceUpdateCanvases();
    // The window grew by 480 but the box keeps its 10 unit gap to the top: 2400 - 10.
    EXPECT_NEAR(box->ScreenRect().yMax(), 2390, 1e-3f);  // still hangs from the top
    // Something moves the object in world space (screen pixels): the anchored position follows.
    box->GetTransform()->SetPosition({500, 600, 0});
    // Read before any layout runs, so the position is worked back from the moved transform. The
    // box's pivot and anchor are at the top right, {1080, 2400} at scale 1, which gives {-580,
    // -1800}.
    Vector2 p = box->AnchoredPosition();
    EXPECT_NEAR(p.x, 500 - 1080, 1e-3f);
    EXPECT_NEAR(p.y, 600 - 2400, 1e-3f);
    // A further layout pass must keep the new place and not pull the box back to its old anchored
    // position.
    ui.ForceUpdateCanvases();
    EXPECT_NEAR(box->GetTransform()->Position().x, 500, 1e-3f);
}

// The layout places every object from its parent's rectangle, deep chains included; a panel
// that was switched off while the window changed is placed for the new window by the first
// layout after it is switched on (and at once wherever its place on screen is read).
TEST(RectTransform, NestedChainsFollowTheWindowAndSwitchedOffPanelsCatchUp) {
    Runtime rt;
    Canvas* canvas = MakeCanvas(rt, 1080, 1920);
    RectTransform* band = MakeRect("Band", T(canvas), {0, 200}, {0, 1}, {0, 1});
    band->anchorMax = {1, 1};  // the width of the window, 200 high, along the top
    RectTransform* slot = MakeRect("Slot", T(band), {100, 100}, {1, 0}, {1, 0}, {-20, 20});
    RectTransform* badge = MakeRect("Badge", T(slot), {40, 40}, {1, 1}, {0.5f, 0.5f});
    RectTransform* panel = MakeRect("Panel", T(canvas), {300, 300}, {1, 0}, {1, 0});
    RectTransform* tag = MakeRect("Tag", T(panel), {50, 50}, {0, 1}, {0, 1});
    UISystem& ui = rt.Get<UISystem>();
    ui.ForceUpdateCanvases();
    panel->GetSceneObject()->SetActive(false);
    ui.SetScreenSize(1080, 2400);
    ui.ForceUpdateCanvases();
    // The badge's centre sits on the slot's top-right corner: 20 in from the right edge, 120
    // up from the band's bottom, which hangs 200 below the top of the window.
    EXPECT_NEAR(badge->GetTransform()->Position().x, 1060, 1e-3f);
    EXPECT_NEAR(badge->GetTransform()->Position().y, 2400 - 200 + 120, 1e-3f);
    panel->GetSceneObject()->SetActive(true);
    ui.ForceUpdateCanvases();
    EXPECT_NEAR(tag->GetTransform()->Position().x, 1080 - 300, 1e-3f);
    EXPECT_NEAR(tag->GetTransform()->Position().y, 300, 1e-3f);
    EXPECT_NEAR(tag->ScreenRect().xMin(), 1080 - 300, 1e-3f);
}

TEST(RectTransform, LaterSiblingsDrawOnTop) {
    Runtime rt;
    Canvas* canvas = MakeCanvas(rt, 1080, 1920);
    RectTransform* a = MakeRect("A", T(canvas), {100, 100});
    RectTransform* b = MakeRect("B", T(canvas), {100, 100});
    a->GetSceneObject()->AddComponent<Graphic>()->color = {1, 0, 0, 1};
    b->GetSceneObject()->AddComponent<Graphic>()->color = {0, 0, 1, 1};
    UISystem& ui = rt.Get<UISystem>();
    UIDrawList list;
    ui.BuildDrawList(list);
    ASSERT_EQ(list.mesh.vertices.size(), 8u);
    // Each graphic adds 4 vertices in drawing order, so the last vertex belongs to whatever is on
    // top.
    EXPECT_EQ(list.mesh.vertices.back().color, (Color{0, 0, 1, 1}));
    a->GetTransform()->SetAsLastSibling();
    ui.BuildDrawList(list);
    EXPECT_EQ(list.mesh.vertices.back().color, (Color{1, 0, 0, 1}));
}

TEST(UISystem, FullyTransparentGraphicsAddNoTriangles) {
    Runtime rt;
    Canvas* canvas = MakeCanvas(rt, 1080, 1920);
    // Drawn in this order: a touch area of alpha 0, a faint tint, a group faded out with an
    // opaque child, and an opaque box after them.
    auto image = [&](const char* name, Transform* parent, Color c) {
        RectTransform* r = MakeRect(name, parent, {100, 100});
        r->GetSceneObject()->AddComponent<Graphic>()->color = c;
        return r;
    };
    image("TouchArea", T(canvas), {1, 1, 1, 0});
    image("Tint", T(canvas), {0, 0, 0, 0.01f});
    RectTransform* faded = image("Faded", T(canvas), {1, 1, 1, 1});
    // The child keeps its own opaque colour, so only the group's alpha can be what removes it.
    faded->GetSceneObject()->AddComponent<CanvasGroup>()->alpha = 0;
    image("Child", T(faded), {1, 0, 0, 1});
    image("Box", T(canvas), {0, 0, 1, 1});
    UIDrawList list;
    rt.Get<UISystem>().BuildDrawList(list);
    ASSERT_EQ(list.mesh.vertices.size(), 8u);  // the tint and the box
    // Only an alpha of exactly 0 is skipped here; the tint at 0.01 still draws.
    EXPECT_EQ(list.mesh.vertices.front().color, (Color{0, 0, 0, 0.01f}));
    EXPECT_EQ(list.mesh.vertices.back().color, (Color{0, 0, 1, 1}));
    ASSERT_EQ(list.batches.size(), 1u);
    // The two graphics that are drawn share one batch, and it must cover every index in the mesh.
    EXPECT_EQ(list.batches[0].indexCount, list.mesh.indices.size());
    // Skipped graphics must not leave gaps in the numbering, or later indices would point past the
    // last vertex.
    for (std::uint32_t i : list.mesh.indices) EXPECT_LT(i, list.mesh.vertices.size());
}

TEST(SafeArea, FitsInsideTheWindowInsets) {
    Runtime rt;
    Canvas* canvas = MakeCanvas(rt, 1080, 1920);
    UISystem& ui = rt.Get<UISystem>();
    ui.SetSafeAreaInsets({.left = 0, .right = 0, .top = 120, .bottom = 60});
    RectTransform* panel = MakeRect("Panel", T(canvas), {0, 0});
    panel->GetSceneObject()->AddComponent<SafeArea>();
    ui.ForceUpdateCanvases();
    // The bottom inset lifts the panel to y 60, and both insets leave 1920 - 120 - 60 = 1740 of
    // height. The panel was made with size {0, 0}, so its size comes from the component.
    ExpectRect(panel->ScreenRect(), 0, 60, 1080, 1740);
}
