#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "UITestSupport.h"
#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "engine/ui/Font.h"
#include "engine/ui/Text.h"

using namespace engine;
using namespace uitest;

namespace {

// The glyph's coverage, row by row, as it sits in the atlas.
std::vector<std::uint8_t> Coverage(FontAtlas& atlas, const GlyphInfo& g) {
    const std::vector<std::uint8_t>& px = atlas.GetTexture()->Pixels();
    std::vector<std::uint8_t> out;
    for (int y = g.y; y < g.y + g.height; ++y)
        for (int x = g.x; x < g.x + g.width; ++x)
            out.push_back(px[static_cast<size_t>(y) * atlas.Size() + x]);
    return out;
}

// Latin letters, digits and signs, then the Latin supplements: enough to fill a small atlas.
std::string ManyCharacters() {
    std::string s;
    for (std::uint32_t cp = 0x21; cp < 0x250; ++cp) {
        if (cp >= 0x7f && cp < 0xa1) continue;
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else {
            s += static_cast<char>(0xc0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3f));
        }
    }
    return s;
}

}  // namespace

TEST(Font, AtlasStartsSmallAndGrowsKeepingItsGlyphs) {
    std::shared_ptr<Font> font = Font::Default();
    ASSERT_TRUE(font);
    FontAtlas& atlas = font->Atlas(13);
    const int start = atlas.Size();
    EXPECT_LE(start, 128);
    const GlyphInfo a = atlas.Glyph('A');
    ASSERT_TRUE(a.valid && a.width > 0);
    const std::vector<std::uint8_t> before = Coverage(atlas, a);
    for (std::uint32_t cp : DecodeUtf8(ManyCharacters())) atlas.Glyph(cp);
    EXPECT_GT(atlas.Size(), start);
    EXPECT_LE(atlas.Size(), FontAtlas::kMaxSize);
    EXPECT_EQ(atlas.GetTexture()->Width(), atlas.Size());
    const GlyphInfo& after = atlas.Glyph('A');
    EXPECT_EQ(after.x, a.x);
    EXPECT_EQ(after.y, a.y);
    EXPECT_EQ(Coverage(atlas, after), before);
    const GlyphInfo& last = atlas.Glyph(0x24f);
    EXPECT_TRUE(last.valid && last.width > 0) << "every character found room";
}

// A short label is laid out first; a long text after it fills the atlas they share, which
// grows. The label's texture coordinates must follow the grown atlas in the same draw list.
TEST(Text, EarlierTextFollowsAnAtlasThatGrewWhileDrawing) {
    Runtime rt;
    Canvas* canvas = MakeCanvas(rt, 1080, 1920);
    auto* label = MakeRect("Label", T(canvas), {400, 100})->GetSceneObject()->AddComponent<Text>();
    label->fontSize = 11;
    label->SetText("W");
    auto* page = MakeRect("Page", T(canvas), {1000, 1800})->GetSceneObject()->AddComponent<Text>();
    page->fontSize = 11;
    page->SetText(ManyCharacters());
    UIDrawList list;
    UISystem& ui = rt.Get<UISystem>();
    ui.BuildDrawList(list);
    ASSERT_GE(list.mesh.vertices.size(), 4u);
    const int pixelSize = static_cast<int>(std::lround(11 * canvas->ScaleFactor()));
    FontAtlas& atlas = label->GetFont()->Atlas(pixelSize);
    ASSERT_GT(atlas.Size(), 128) << "the long text made the atlas grow";
    const GlyphInfo& w = atlas.Glyph('W');
    float u0 = 1, v0 = 1;
    for (int k = 0; k < 4; ++k) {
        u0 = std::min(u0, list.mesh.vertices[k].uv.x);
        v0 = std::min(v0, list.mesh.vertices[k].uv.y);
    }
    EXPECT_NEAR(u0 * atlas.Size(), w.x, 1e-3f);
    EXPECT_NEAR(v0 * atlas.Size(), w.y, 1e-3f);
}

// A font file that is missing, empty or not a font gives no font and one line naming the file;
// a real one loads and has the glyphs it draws.
TEST(Font, UnusableFilesAreRefusedWithOneLineNamingThem) {
    const auto dir = std::filesystem::temp_directory_path() / "tiptoe_font_files";
    std::filesystem::create_directories(dir);
    const std::string empty = (dir / "Empty.ttf").string(), junk = (dir / "Junk.ttf").string();
    std::ofstream(empty, std::ios::binary).flush();
    std::ofstream(junk, std::ios::binary) << std::string(4096, 'x');
    struct Case {
        std::string file;
        const char* says;
    };
    for (const Case& c : {Case{(dir / "Missing.ttf").string(), "font file not found"},
                          Case{empty, "not a TrueType font"}, Case{junk, "not a TrueType font"}}) {
        LogCapture log;
        EXPECT_FALSE(Font::LoadFile(c.file)) << c.file;
        ASSERT_EQ(log.Errors().size(), 1u) << c.file;
        EXPECT_EQ(log.Errors()[0], c.file + ": " + c.says);
    }
    std::shared_ptr<Font> font = Font::LoadFile(Font::kDefaultFile);
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->HasOwnGlyph('A'));
    EXPECT_GT(font->Advance('W', 20), font->Advance('i', 20));
    std::filesystem::remove_all(dir);
}
