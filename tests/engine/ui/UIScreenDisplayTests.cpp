/*
 * Draws two small interface screens in a real window, saves a frame of each as a PNG and checks
 * the colours of chosen pixels. Each test builds its own Runtime, camera and canvas, steps one
 * frame, then takes a shot through the shared helper, and is skipped when the window cannot be
 * opened. Sample points come mostly from ScreenRect, so they follow the layout. Screen positions
 * count up from the bottom and image rows count down from the top, so each test flips y before it
 * reads a pixel.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "UITestSupport.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Text.h"

using namespace engine;
using namespace uitest;

namespace {

// Channels as whole numbers from 0 to 255, so a tolerance can be given in colour steps; alpha is
// dropped.
struct Rgb {
    int r, g, b;
};

Text* AddText(RectTransform* r, const std::string& s, int size, TextAnchor a, Color c) {
    auto* t = r->GetSceneObject()->AddComponent<Text>();
    t->text = s;
    t->fontSize = size;
    t->alignment = a;
    t->color = c;
    return t;
}

// Without a sprite the image is a plain block of its colour; callers that need a shape or a
// picture set the sprite afterwards.
Image* AddImage(RectTransform* r, Color c) {
    auto* img = r->GetSceneObject()->AddComponent<Image>();
    img->color = c;
    return img;
}

// The next frame as a PNG beside the test binary, read back; none when it was not written.
std::shared_ptr<Texture> ShootNextFrame(Runtime& rt, const std::string& name) {
    // The binary's real folder, so the PNG lands in the same place whatever the working directory
    // is.
    const auto dir = std::filesystem::canonical("/proc/self/exe").parent_path();
    const std::string path = (dir / name).string();
    // A PNG left by an earlier run must not pass for this one's.
    std::filesystem::remove(path);
    bool ok = false;
    // The callback writes to the local ok through a reference, so it has to run within the two
    // steps below. If it has not run by then, or reports failure, the result is null and the
    // caller's ASSERT_TRUE stops the test.
    rt.Get<Renderer>().RequestScreenshot(path, rt.GetTime().frameCount + 1,
                                         [&](bool success) { ok = success; });
    rt.Step(1 / 60.f);
    rt.Step(1 / 60.f);
    return ok ? Texture::LoadPng(path) : nullptr;
}

}  // namespace

TEST(UIScreenDisplay, ScreenshotOfATestScreen) {
    Runtime rt;
    Renderer& renderer = rt.Get<Renderer>();
    if (!renderer.OpenWindow({540, 960, true, "Tiptoe UI test"})) GTEST_SKIP() << "no display";
    SceneObject* cam = SceneObject::Create("Camera");
    cam->AddComponent<Camera>()->backgroundColor = {0.18f, 0.22f, 0.3f, 1};

    Canvas* canvas = MakeCanvas(rt, 540, 960);
    const Color ink{0.97f, 0.97f, 0.95f, 1};

    RectTransform* title =
        MakeRect("Title", T(canvas), {1000, 160}, {0.5f, 1}, {0.5f, 1}, {0, -80});
    AddText(title, "Level 3 — Größe ✓", 80, TextAnchor::MiddleCenter, ink);
    RectTransform* body = MakeRect("Body", T(canvas), {900, 200}, {0.5f, 1}, {0.5f, 1}, {0, -260});
    AddText(body, "Carry every box past the guards to its place without being seen.", 44,
            TextAnchor::UpperLeft, {0.85f, 0.88f, 0.95f, 1});

    // A countdown ring and a progress bar.
    RectTransform* ringBack =
        MakeRect("RingBack", T(canvas), {300, 300}, {0.5f, 1}, {0.5f, 0.5f}, {-250, -660});
    auto* back = AddImage(ringBack, {1, 1, 1, 0.15f});
    // The ring reuses this disc at the same size, so where the ring is not filled the faint disc
    // shows through instead of the bare background.
    back->sprite = MakeDiscSprite(256, 0, 1);
    RectTransform* ringRect = MakeRect("Ring", T(ringBack), {300, 300});
    Image* ring = AddImage(ringRect, {1, 0.78f, 0.25f, 1});
    ring->sprite = back->sprite;
    ring->type = Image::Type::Filled;
    ring->fillMethod = Image::FillMethod::Radial360;
    ring->fillOrigin = 2;
    // 0.7 of a turn is 252 degrees. Clockwise from the top, the right side (90 degrees) is filled
    // and the last 108 degrees, at the upper left, stay empty; the pixel checks below rely on
    // both.
    ring->fillAmount = 0.7f;
    RectTransform* count = MakeRect("Count", T(ringBack), {300, 300});
    AddText(count, "4", 140, TextAnchor::MiddleCenter, {0.15f, 0.15f, 0.2f, 1});

    RectTransform* barBack =
        MakeRect("BarBack", T(canvas), {420, 50}, {0.5f, 1}, {0.5f, 0.5f}, {230, -600});
    AddImage(barBack, {1, 1, 1, 0.15f});
    RectTransform* barRect = MakeRect("Bar", T(barBack), {420, 50});
    Image* bar = AddImage(barRect, {0.35f, 0.85f, 0.45f, 1});
    bar->type = Image::Type::Filled;
    bar->fillAmount = 0.6f;

    // A grid of coloured cells.
    RectTransform* gridRect =
        MakeRect("Grid", T(canvas), {420, 200}, {0.5f, 1}, {0.5f, 0.5f}, {230, -780});
    auto* grid = gridRect->GetSceneObject()->AddComponent<GridLayoutGroup>();
    // Four columns of 90 with three gaps of 20 make 420, and two rows with one gap make 200:
    // exactly the grid's rectangle.
    grid->cellSize = {90, 90};
    grid->spacing = {20, 20};
    grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = 4;
    const Color palette[] = {{0.9f, 0.35f, 0.3f, 1},
                             {0.95f, 0.7f, 0.25f, 1},
                             {0.4f, 0.75f, 0.4f, 1},
                             {0.3f, 0.6f, 0.9f, 1}};
    // The cells start at 1 x 1 and get their real size from the grid. Eight cells over four
    // colours give two equal rows.
    for (int i = 0; i < 8; ++i) AddImage(MakeRect("Cell", T(gridRect), {1, 1}), palette[i % 4]);

    // A button with a label.
    RectTransform* buttonRect =
        MakeRect("PlayButton", T(canvas), {520, 150}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -170});
    AddImage(buttonRect, {0.25f, 0.65f, 0.95f, 1});
    buttonRect->GetSceneObject()->AddComponent<Button>();
    RectTransform* label = MakeRect("Label", T(buttonRect), {520, 150});
    AddText(label, "PLAY", 72, TextAnchor::MiddleCenter, {1, 1, 1, 1});

    // The joystick over the lower part of the screen, held by a thumb.
    RectTransform* area = MakeRect("Joystick", T(canvas), {0, 800}, {0, 0}, {0.5f, 0});
    // Stretches the area across the canvas's width, so the 0 in its size means no extra width.
    area->anchorMax = {1, 0};
    auto* stick = area->GetSceneObject()->AddComponent<Joystick>();

    rt.Step(1 / 60.f);
    UISystem& ui = rt.Get<UISystem>();
    const Vector2 thumb{270, 180};
    // The pointer is never lifted, so the joystick is still held when the shot is taken.
    ui.PointerDown(0, thumb);
    ui.PointerMove(0, thumb + Vector2{35, 25});
    EXPECT_GT(stick->Horizontal(), 0.5f);

    auto shot = ShootNextFrame(rt, "ui_test_screen.png");
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->Width(), 540);
    auto at = [&](Vector2 p) {  // screen pixel, origin bottom-left
        // Row 0 of the image is the top, so y = 0 reads row 959 and y = 700 reads row 259.
        Color c = shot->GetPixel(static_cast<int>(p.x), 960 - 1 - static_cast<int>(p.y));
        return Rgb{int(c.r * 255 + 0.5f), int(c.g * 255 + 0.5f), int(c.b * 255 + 0.5f)};
    };
    // All three channels must be within the tolerance. The wanted value is cut to a whole number
    // while the sample is rounded, a difference of at most one step that the tolerance absorbs.
    auto near = [](Rgb a, Color c, int tol = 12) {
        return std::abs(a.r - int(c.r * 255)) <= tol && std::abs(a.g - int(c.g * 255)) <= tol &&
               std::abs(a.b - int(c.b * 255)) <= tol;
    };
    Rgb background = at({5, 700});
    EXPECT_TRUE(near(background, {0.18f, 0.22f, 0.3f, 1}));
    // The button's face beside its label.
    EXPECT_TRUE(
        near(at(buttonRect->ScreenRect().Min() + Vector2{10, 10}), {0.25f, 0.65f, 0.95f, 1}));
    // The bar is filled on its left 60% only.
    Rect b = barBack->ScreenRect();
    EXPECT_TRUE(near(at({b.x + b.width * 0.3f, b.Center().y}), {0.35f, 0.85f, 0.45f, 1}));
    // The empty part is 15% white over the background, a green of about 86 against the bar's 216,
    // far outside the tolerance.
    EXPECT_FALSE(near(at({b.x + b.width * 0.8f, b.Center().y}), {0.35f, 0.85f, 0.45f, 1}));
    // The ring sweeps clockwise from the top: filled at the right, empty at the upper left.
    Rect r = ringBack->ScreenRect();
    EXPECT_TRUE(near(at({r.xMax() - 12, r.Center().y}), {1, 0.78f, 0.25f, 1}));
    EXPECT_FALSE(near(at({r.Center().x - 35, r.yMax() - 30}), {1, 0.78f, 0.25f, 1}));
    // Text drew light pixels inside the title's rectangle.
    Rect t = title->ScreenRect();
    int lit = 0;
    // Walks the title's middle row pixel by pixel. The ink is about 247 in red and green and the
    // background about 46 and 56, so a count above 200 comes from the letters.
    for (float x = t.x; x < t.xMax(); x += 1)
        if (Rgb p = at({x, t.Center().y}); p.r > 200 && p.g > 200) ++lit;
    EXPECT_GT(lit, 20);
    // A cell of the grid, and the joystick's base around the thumb.
    EXPECT_TRUE(near(at(gridRect->GetTransform()
                            ->GetChild(0)
                            ->GetComponent<RectTransform>()
                            ->ScreenRect()
                            .Center()),
                     palette[0]));
    // Down and left of the thumb, away from the way it was pushed, so the sample is meant for the
    // base and not the knob.
    Rgb base = at(thumb + Vector2{-45, -45});
    EXPECT_GT(base.r + base.g + base.b, background.r + background.g + background.b + 30);
}

// A glyph atlas holds one byte of coverage a pixel; drawn, it is its graphic's colour with that
// coverage as alpha, as an RGBA image of transparent white would be.
TEST(UIScreenDisplay, ACoverageImageDrawsItsColourWithTheCoverageAsAlpha) {
    Runtime rt;
    Renderer& renderer = rt.Get<Renderer>();
    if (!renderer.OpenWindow({540, 960, true, "Tiptoe UI test"})) GTEST_SKIP() << "no display";
    const Color background{0, 0, 0, 1};
    SceneObject::Create("Camera")->AddComponent<Camera>()->backgroundColor = background;
    Canvas* canvas = MakeCanvas(rt, 540, 960);
    // Left half full coverage, right half half coverage, at 540 x 960 canvas units.
    std::vector<std::uint8_t> coverage{255, 255, 128, 128, 255, 255, 128, 128};
    auto atlas = Texture::FromPixels(4, 2, coverage, Texture::Format::Coverage8);
    // Keeps the step from 255 to 128 sharp; smoothing would mix the two halves around the middle.
    atlas->filter = Texture::Filter::Point;
    EXPECT_EQ(atlas->GetPixel(2, 1), (Color{1, 1, 1, 128 / 255.f}));
    const Color ink{0.2f, 0.6f, 1, 1};
    RectTransform* rect = MakeRect("Glyphs", T(canvas), {400, 200});
    Image* img = AddImage(rect, ink);
    img->sprite = Sprite::Create(atlas, {0, 0, 4, 2});

    rt.Step(1 / 60.f);
    auto shot = ShootNextFrame(rt, "ui_coverage_screen.png");
    ASSERT_TRUE(shot);
    auto at = [&](float x, float y) {  // screen pixel, origin bottom-left
        return shot->GetPixel(static_cast<int>(x), 960 - 1 - static_cast<int>(y));
    };
    auto expectNear = [](Color got, Color want) {
        EXPECT_NEAR(got.r, want.r, 2 / 255.f);
        EXPECT_NEAR(got.g, want.g, 2 / 255.f);
        EXPECT_NEAR(got.b, want.b, 2 / 255.f);
    };
    const Rect r = rect->ScreenRect();
    // A quarter of the way across is where the first two texels meet, and three quarters where the
    // last two do. Each pair is equal, so rounding to either neighbour gives the same colour.
    expectNear(at(r.x + r.width * 0.25f, r.Center().y), ink);
    const float half = 128 / 255.f;
    // Over black, the blend leaves the ink times its alpha: 128 / 255 is about 0.502, so {0.2,
    // 0.6, 1} becomes about {0.10, 0.30, 0.50}. Another background would add its own share here.
    expectNear(at(r.x + r.width * 0.75f, r.Center().y),
               {ink.r * half, ink.g * half, ink.b * half, 1});
    expectNear(at(20, 20), background);
}
