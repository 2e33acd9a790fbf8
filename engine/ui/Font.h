#pragma once

// A TrueType font for interface text, with glyph atlases made on demand: one atlas per pixel
// size, filled as new characters are first drawn, one byte of coverage per atlas pixel. An atlas
// starts with room for about sixteen glyphs of its size and doubles its side when it fills (up
// to kMaxSize), so a screen with a dozen text sizes neither holds nor uploads megabytes of
// empty atlas. "Fonts/Name" loads assets/Fonts/Name.ttf (or .otf); Default() is DejaVu Sans from
// the system's fonts.
//
// Characters a font lacks come from the fallback font, Fonts/Fallback.otf under the resources
// root when it exists (the build makes it: the Japanese glyphs of the shipped text tables, cut
// from Noto Sans CJK). Fallback glyphs are drawn at the same em size on the same baseline; the
// line metrics stay the primary font's.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"

namespace engine {

class Texture;
class FontFace;

// Where a glyph sits in its atlas and how it is placed on the pen line, in atlas pixels.
struct GlyphInfo {
    int x = 0, y = 0, width = 0, height = 0;  // in the atlas, row 0 at the top
    float offsetX = 0, offsetY = 0;           // bitmap's top-left from the pen, y down
    bool valid = false;
};

class Font;

class FontAtlas {
public:
    FontAtlas(Font& font, int pixelSize);
    // Places the glyph on first use; the atlas may grow then, which keeps every glyph's pixel
    // place but changes Size(), so texture coordinates are taken after the glyphs of a text.
    const GlyphInfo& Glyph(std::uint32_t codepoint);
    // The atlas texture with every glyph asked for so far.
    const std::shared_ptr<Texture>& GetTexture();
    int PixelSize() const { return pixelSize_; }
    // The side of the square atlas, in pixels.
    int Size() const { return size_; }
    static constexpr int kMaxSize = 1024;
    // Counts the growths of every atlas: drawing that saw it change laid out some text with an
    // older size and does that again.
    static unsigned Growths() { return growths_; }

private:
    // The smallest side that holds a few hundred glyphs of the pixel size.
    static int InitialSize(int pixelSize);
    bool Grow();

    Font& font_;
    int pixelSize_;
    int size_;
    static inline unsigned growths_ = 0;
    std::unordered_map<std::uint32_t, GlyphInfo> glyphs_;
    // The glyphs' coverage, one byte a pixel, kept in the texture alone: the atlas has no copy
    // of its own.
    std::shared_ptr<Texture> texture_;
    int penX_ = 1, penY_ = 1, rowHeight_ = 0;
    bool full_ = false;
};

class Font : public Asset {
public:
    // Reads a .ttf file; gives none and logs one line naming the file when it is unusable.
    static std::shared_ptr<Font> LoadFile(const std::string& file);
    static std::shared_ptr<Font> Default();
    static constexpr const char* kDefaultFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* kFallbackPath = "Fonts/Fallback";
    ~Font() override;

    // Metrics at a font size (the height from descender to ascender), in the same units.
    float Ascent(float size) const;
    float Descent(float size) const;  // negative, below the baseline
    float LineHeight(float size) const;
    float Advance(std::uint32_t codepoint, float size) const;
    float Kerning(std::uint32_t a, std::uint32_t b, float size) const;
    // In this font or its fallback.
    bool HasGlyph(std::uint32_t codepoint) const;
    // In this font itself.
    bool HasOwnGlyph(std::uint32_t codepoint) const;
    FontAtlas& Atlas(int pixelSize);
    // The fallback for characters this font lacks (none when the resources have none).
    Font* Fallback() const;

private:
    friend class FontAtlas;
    // The face that draws a character, and its scale for a font size.
    const FontFace& FaceOf(std::uint32_t codepoint) const;
    float ScaleOf(const FontFace& face, float size) const;

    std::unique_ptr<FontFace> face_;
    mutable std::shared_ptr<Font> fallback_;
    mutable std::string fallbackRoot_;
    std::unordered_map<int, std::unique_ptr<FontAtlas>> atlases_;
};

// UTF-8 to code points; a broken sequence gives U+FFFD and decoding goes on.
std::vector<std::uint32_t> DecodeUtf8(std::string_view text);

}  // namespace engine
