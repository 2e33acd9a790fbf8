// The interface's pictures and glyphs share a few atlas pages: fewer draws, the same pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "UITestSupport.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIAtlas.h"

using namespace engine;
using namespace uitest;

namespace {

// A picture whose every pixel differs from its neighbours, so a copy that bled or shifted by
// a texel shows; its border column and row are bright, the rest dark.
std::shared_ptr<Texture> Checker(int w, int h, std::uint8_t shade) {
    std::vector<std::uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            p[0] = edge ? 255 : static_cast<std::uint8_t>((x * 37 + y * 11) & 0xff);
            p[1] = shade;
            p[2] = static_cast<std::uint8_t>(((x + y) & 1) ? 220 : 30);
            p[3] = static_cast<std::uint8_t>(edge ? 255 : 128 + (x & 63));
        }
    return Texture::FromPixels(w, h, std::move(rgba));
}

Image* AddPicture(RectTransform* r, std::shared_ptr<Texture> texture) {
    auto* image = r->GetSceneObject()->AddComponent<Image>();
    const glm::vec4 rect{0, 0, texture->Width(), texture->Height()};
    image->sprite = Sprite::Create(std::move(texture), rect);
    return image;
}

}  // namespace

// It opens a window, so it is a Display test: the sanitized run checks those without leak
// checks, since the system's GL keeps memory it never frees.
TEST(UIAtlasDisplay, AScreenDrawsAsOnItsOwnTexturesInFewerDraws) {
    Runtime rt;
    Renderer& renderer = rt.Get<Renderer>();
    if (!renderer.OpenWindow({540, 960, true, "Tiptoe atlas test"})) GTEST_SKIP() << "no display";
    SceneObject::Create("Camera")->AddComponent<Camera>()->backgroundColor = {0.2f, 0.3f, 0.25f, 1};
    Canvas* canvas = MakeCanvas(rt, 540, 960);
    // A dimmer over the whole window, then pictures stretched, shrunk and cut (a fill, a
    // radial fill), labels in three sizes, a small plain panel between them, and a clipped
    // view: each would be a draw of its own.
    RectTransform* dimmer = MakeRect("Dimmer", T(canvas), {0, 0}, {0, 0});
    dimmer->anchorMax = {1, 1};
    dimmer->GetSceneObject()->AddComponent<Image>()->color = {0, 0, 0, 0.3f};
    const auto a = Checker(64, 48, 40), b = Checker(33, 17, 160), c = Checker(200, 120, 90);
    AddPicture(MakeRect("Big", T(canvas), {700, 500}, {0.5f, 0.8f}), a);
    AddPicture(MakeRect("Small", T(canvas), {90, 45}, {0.2f, 0.5f}), b)->color = {1, 0.8f, 0.6f,
                                                                                  0.9f};
    Image* fill = AddPicture(MakeRect("Fill", T(canvas), {500, 300}, {0.6f, 0.45f}), c);
    fill->type = Image::Type::Filled;
    fill->fillAmount = 0.63f;
    MakeRect("Panel", T(canvas), {900, 120}, {0.5f, 0.3f})
        ->GetSceneObject()
        ->AddComponent<Image>()
        ->color = {0.1f, 0.1f, 0.3f, 0.7f};
    Image* ring = AddPicture(MakeRect("Ring", T(canvas), {260, 260}, {0.25f, 0.15f}), a);
    ring->type = Image::Type::Filled;
    ring->fillMethod = Image::FillMethod::Radial360;
    ring->fillAmount = 0.4f;
    int size = 30;
    for (const char* words : {"Level 12", "Carry the vase", "SHOP 1200"}) {
        auto* label = MakeRect("Label", T(canvas), {900, 200}, {0.5f, 0.1f + size / 300.f})
                          ->GetSceneObject()
                          ->AddComponent<Text>();
        label->SetText(words);
        label->fontSize = size += 25;
        label->color = {1, 1, 0.9f, 1};
    }
    RectTransform* view = MakeRect("View", T(canvas), {300, 200}, {0.75f, 0.15f});
    view->GetSceneObject()->AddComponent<RectMask>();
    AddPicture(MakeRect("Row", T(view), {400, 400}), b);

    UISystem& ui = rt.Get<UISystem>();
    auto draw = [&](bool pack, int& draws) {
        ui.packTextures = pack;
        rt.Step(1 / 60.f);
        draws = renderer.LastFrame().overlayDraws;
        int w = 0, h = 0;
        return renderer.ReadPixels(w, h);
    };
    int ownDraws = 0, packedDraws = 0;
    const std::vector<std::uint8_t> own = draw(false, ownDraws);
    const std::vector<std::uint8_t> packed = draw(true, packedDraws);
    ASSERT_EQ(own.size(), packed.size());
    int worst = 0;
    for (size_t i = 0; i < own.size(); ++i) worst = std::max(worst, std::abs(own[i] - packed[i]));
    EXPECT_LE(worst, 2) << "the packed screen must look like the unpacked one";
    EXPECT_GE(ownDraws, 10);
    // The dimmer stays plain colour (no texture read over the whole window); the pictures,
    // glyphs and the small panel are one run on one page; the clipped view is a draw of its
    // own.
    EXPECT_EQ(packedDraws, 3);
}

TEST(UIAtlasPacking, PlacesSharePagesWithoutOverlapAndMoveOnlyWhenTheyMust) {
    UIAtlas atlas;
    std::vector<std::shared_ptr<Texture>> pictures;
    for (int i = 0; i < 30; ++i) pictures.push_back(Checker(40 + i * 7, 30 + (i * 13) % 90, 10));
    // Placed as a draw list is built: again while places moved (a page that grew).
    std::vector<UIAtlas::Placement> places;
    for (unsigned moves = ~0u; moves != atlas.Generation();) {
        moves = atlas.Generation();
        places.clear();
        for (const auto& picture : pictures) {
            auto p = atlas.Place(*picture, 1);
            ASSERT_TRUE(p);
            places.push_back(*p);
        }
    }
    EXPECT_EQ(atlas.PageCount(), 1);
    // Every picture's own square, framed, is apart from every other on its page.
    for (size_t i = 0; i < places.size(); ++i)
        for (size_t j = i + 1; j < places.size(); ++j) {
            const Vector2 lo1 = places[i].Map({0, 0}), hi1 = places[i].Map({1, 1});
            const Vector2 lo2 = places[j].Map({0, 0}), hi2 = places[j].Map({1, 1});
            const bool apart = hi1.x <= lo2.x || hi2.x <= lo1.x || hi1.y <= lo2.y || hi2.y <= lo1.y;
            EXPECT_TRUE(apart) << i << " and " << j;
        }
    // The same picture again: the same place, nothing moved. New pixels of the same size: the
    // same place too.
    const unsigned generation = atlas.Generation();
    EXPECT_EQ(atlas.Place(*pictures[3], 2)->offset, places[3].offset);
    pictures[3]->SetPixels(pictures[3]->Width(), pictures[3]->Height(),
                           std::vector<std::uint8_t>(pictures[3]->Pixels().size(), 7));
    EXPECT_EQ(atlas.Place(*pictures[3], 2)->offset, places[3].offset);
    EXPECT_EQ(atlas.Generation(), generation);
    // A picture that grew takes a new place, and draw lists learn that places moved.
    pictures[4]->SetPixels(100, 100, std::vector<std::uint8_t>(100 * 100 * 4, 9));
    EXPECT_NE(atlas.Place(*pictures[4], 2)->offset, places[4].offset);
    EXPECT_NE(atlas.Generation(), generation);
}

TEST(UIAtlasPacking, PicturesThatCannotShareAPageKeepTheirOwnTexture) {
    UIAtlas atlas;
    const std::vector<std::pair<std::string, std::function<void(Texture&)>>> cases = {
        {"repeating", [](Texture& t) { t.wrap = Texture::Wrap::Repeat; }},
        {"point-filtered", [](Texture& t) { t.filter = Texture::Filter::Point; }},
        {"too large",
         [](Texture& t) {
             t.SetPixels(UIAtlas::kMaxSide + 1, 8,
                         std::vector<std::uint8_t>((UIAtlas::kMaxSide + 1) * 8 * 4, 1));
         }},
        {"empty", [](Texture& t) { t.SetPixels(0, 0, {}); }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        auto t = Checker(16, 16, 0);
        make(*t);
        EXPECT_FALSE(atlas.Place(*t, 1));
    }
}

// A large glyph atlas holds its glyphs in its top rows: only those take room in a page, and
// the place follows the glyphs as they fill rows further down.
TEST(UIAtlasPacking, AGlyphAtlasTakesOnlyTheRowsItsGlyphsFill) {
    UIAtlas atlas;
    const int side = UIAtlas::kMaxGlyphWidth;
    auto glyphs = Texture::FromPixels(side, side, std::vector<std::uint8_t>(side * side, 0),
                                      Texture::Format::Coverage8);
    auto ink = [&](int row) { glyphs->EditPixels()[static_cast<size_t>(row) * side + 5] = 200; };
    ink(40);
    auto first = atlas.Place(*glyphs, 1);
    ASSERT_TRUE(first) << "a 1024 atlas with 41 rows in use shares a page";
    // Three more such atlases share the same page: copied whole, each would fill a page.
    std::vector<std::shared_ptr<Texture>> more;
    for (int i = 0; i < 3; ++i) {
        more.push_back(Texture::FromPixels(side, side, std::vector<std::uint8_t>(side * side, 0),
                                           Texture::Format::Coverage8));
        more.back()->EditPixels()[static_cast<size_t>(30) * side] = 90;
        auto p = atlas.Place(*more.back(), 1);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->page, first->page);
    }
    EXPECT_EQ(atlas.PageCount(), 1);
    const unsigned generation = atlas.Generation();
    ink(300);  // glyphs further down: a new, taller place
    auto taller = atlas.Place(*glyphs, 2);
    ASSERT_TRUE(taller);
    EXPECT_NE(taller->offset, first->offset);
    EXPECT_NE(atlas.Generation(), generation);
    ink(UIAtlas::kMaxSide + 10);  // more rows than a page shares: its own texture again
    EXPECT_FALSE(atlas.Place(*glyphs, 3));
}

// A picture from a file is decoded for its copy and its pixels let go again, as an upload
// lets them go; one whose image data is broken says so once and draws as before (empty).
TEST(UIAtlasPacking, PicturesFromFilesAreDecodedForTheirCopyOnly) {
    Runtime rt({.assetsDir = std::string(TIPTOE_FIXTURES) + "/render/assets"});
    UIAtlas atlas;
    auto checker = Resources::Load<Texture>("Textures/Checker");
    ASSERT_TRUE(checker);
    EXPECT_TRUE(atlas.Place(*checker, 1));
    EXPECT_FALSE(checker->IsDecoded()) << "the copy is made: the decoded pixels are let go";
    EXPECT_TRUE(atlas.Place(*checker, 2)) << "placed already: nothing decoded again";
    EXPECT_FALSE(checker->IsDecoded());

    LogCapture log;
    auto bad = Resources::Load<Texture>("Textures/BadData");
    ASSERT_TRUE(bad);
    EXPECT_FALSE(atlas.Place(*bad, 1));
    EXPECT_FALSE(atlas.Place(*bad, 2));
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("Textures/BadData.png: png: cannot decode"), std::string::npos);
}

TEST(UIAtlasPacking, FullPagesGrowThenGiveWayOnlyWhenIdle) {
    UIAtlas atlas;
    std::vector<std::shared_ptr<Texture>> pictures;
    // Drawn on frame 1: the pages grow to their largest, then no room is left.
    for (int placed = 0;; ++placed) {
        ASSERT_LT(placed, 1000);
        pictures.push_back(Checker(UIAtlas::kMaxSide, UIAtlas::kMaxSide, 0));
        if (!atlas.Place(*pictures.back(), 1)) break;
    }
    EXPECT_EQ(atlas.PageCount(), UIAtlas::kMaxPages);
    // In use on every frame: newcomers stay on their own.
    for (int page = 0; page < UIAtlas::kMaxPages; ++page) atlas.Touch(page, 100);
    auto newcomer = Checker(UIAtlas::kMaxSide, UIAtlas::kMaxSide, 0);
    EXPECT_FALSE(atlas.Place(*newcomer, 100 + UIAtlas::kIdleFrames / 2));
    // All but page 2 drawn lately: page 2 is emptied for the newcomer.
    for (int page = 0; page < UIAtlas::kMaxPages; ++page)
        if (page != 2) atlas.Touch(page, 100 + UIAtlas::kIdleFrames * 2);
    const unsigned generation = atlas.Generation();
    auto p = atlas.Place(*newcomer, 100 + UIAtlas::kIdleFrames * 2);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->page, 2);
    EXPECT_NE(atlas.Generation(), generation);
}

// Triangles that cover no pixel of the window (or of their view) are left out of the list.
TEST(UIAtlasPacking, GraphicsBeyondTheWindowOrTheirViewAreNotDrawn) {
    Runtime rt;
    Canvas* canvas = MakeCanvas(rt, 1080, 1920);
    UISystem& ui = rt.Get<UISystem>();
    auto* panel = MakeRect("Panel", T(canvas), {400, 300})->GetSceneObject()->AddComponent<Image>();
    RectTransform* view = MakeRect("View", T(canvas), {400, 400}, {0.5f, 0.5f});
    view->GetSceneObject()->AddComponent<RectMask>();
    auto* row = MakeRect("Row", T(view), {400, 100})->GetSceneObject()->AddComponent<Image>();
    const std::vector<std::tuple<std::string, Vector2, Vector2, size_t>> cases = {
        // name, panel position, row position (from the view's centre), quads drawn
        {"both on screen", {0, 0}, {0, 0}, 2},
        {"panel parked left of the window", {-740, 0}, {0, 0}, 1},
        {"panel one pixel in from the right", {739, 0}, {0, 0}, 2},
        {"panel above the window", {0, 1110}, {0, 0}, 1},
        {"row scrolled below its view", {0, 0}, {0, -250}, 1},
        {"row half out of its view", {0, 0}, {0, -200}, 2},
    };
    for (const auto& [name, panelAt, rowAt, quads] : cases) {
        SCOPED_TRACE(name);
        panel->GetRectTransform()->SetAnchoredPosition(panelAt);
        row->GetRectTransform()->SetAnchoredPosition(rowAt);
        UIDrawList list;
        ui.BuildDrawList(list);
        EXPECT_EQ(list.mesh.vertices.size(), quads * 4);
    }
}
