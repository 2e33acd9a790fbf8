/*
 * Turns font files into measured text and glyph bitmaps. LoadFile opens a FontFace over the file's
 * bytes and hands it to a Font; metrics and glyph choice then go through that face, or through the
 * fallback's face for characters the font itself lacks. Font::Atlas makes one FontAtlas per pixel
 * size, and FontAtlas::Glyph draws a character into it on first request and answers from its map
 * afterwards. Growing an atlas raises a counter shared by all atlases, by which drawing code
 * learns that texture coordinates taken earlier are stale.
 */
#include "engine/ui/Font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/render/Texture.h"

namespace engine {

// A font file's bytes: mapped from the file where the system can (only the tables and glyphs
// drawn are ever read in, so most of a font never takes memory), else read whole.
class FontFace {
public:
    FontFace() = default;
    // Not copyable: the destructor unmaps the file, so a second owner would unmap it twice.
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    ~FontFace() {
#ifndef __EMSCRIPTEN__
        if (mapped) munmap(mapped, size);
#endif
    }
    // False when the file cannot be read.
    bool Open(const std::string& file) {
#ifndef __EMSCRIPTEN__
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat st {};
        // An empty file is not mapped, since mmap rejects a length of zero. It falls through to
        // the stream below, as does a file whose mapping fails.
        if (fstat(fd, &st) == 0 && st.st_size > 0) {
            size = static_cast<size_t>(st.st_size);
            void* m = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (m != MAP_FAILED) mapped = m;
        }
        // A mapping stays valid after its descriptor is closed.
        close(fd);
        if (mapped) {
            bytes = static_cast<const unsigned char*>(mapped);
            return true;
        }
#endif
        std::ifstream in(file, std::ios::binary);
        if (!in) return false;
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        bytes = data.data();
        size = data.size();
        return true;
    }

    // Points into either the mapping or `data`. `info` keeps this pointer too, so the bytes must
    // stay in place as long as the face is used.
    const unsigned char* bytes = nullptr;
    size_t size = 0;
    std::vector<unsigned char> data;  // when not mapped
    void* mapped = nullptr;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;
    // The scale from font units to pixels at which ascender to descender spans `size`.
    float ScaleFor(float size) const {
        return stbtt_ScaleForPixelHeight(&info, size);
    }
};

std::vector<std::uint32_t> DecodeUtf8(std::string_view s) {
    std::vector<std::uint32_t> out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the sequence length; 0 marks a stray continuation byte or
        // an impossible lead.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Keeps the lead byte's payload bits: the mask is 0x1F for two bytes, 0x0F for three and
        // 0x07 for four.
        std::uint32_t cp = len == 1 ? c : c & (0x7F >> len);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms and surrogates are not characters.
        static const std::uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        // Only one byte is skipped on failure, so a valid character right after a broken lead is
        // still found. The overlong pair C0 80 decodes to 0, below the minimum 0x80, and ends as
        // two U+FFFD.
        if (!ok || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

// --- atlas -----------------------------------------------------------------------------------

int FontAtlas::InitialSize(int pixelSize) {
    // Four rows of four glyph cells: most labels (a level number, a price, a button's word)
    // never need more, and an atlas that fills doubles.
    int side = 64;
    while (side < pixelSize * 4 && side < kMaxSize) side *= 2;
    // A pixel size of 20 needs 80 and gets 128; a size of 300 needs 1200 and stops at 1024.
    return side;
}

FontAtlas::FontAtlas(Font& font, int pixelSize)
    : font_(font),
      pixelSize_(pixelSize),
      size_(InitialSize(pixelSize)),
      texture_(Texture::FromPixels(size_, size_,
                                   std::vector<std::uint8_t>(static_cast<size_t>(size_) * size_),
                                   Texture::Format::Coverage8)) {}

// Doubles the side and copies the old rows to the top left corner, so the stored glyph positions
// stay right. False once the side has reached kMaxSize.
bool FontAtlas::Grow() {
    if (size_ >= kMaxSize) return false;
    const int side = size_ * 2;
    std::vector<std::uint8_t> grown(static_cast<size_t>(side) * side, 0);
    const std::vector<std::uint8_t>& pixels = texture_->Pixels();
    const auto row = static_cast<std::ptrdiff_t>(size_);
    for (std::ptrdiff_t y = 0; y < size_; ++y)
        std::copy_n(pixels.begin() + y * row, row, grown.begin() + y * 2 * row);
    texture_->SetPixels(side, side, std::move(grown), Texture::Format::Coverage8);
    size_ = side;
    ++growths_;
    return true;
}

// The returned reference survives later insertions, as unordered_map never moves its elements. The
// entry is made before the glyph is placed, so one that found no room stays in the map with
// `valid` false and is not tried again.
const GlyphInfo& FontAtlas::Glyph(std::uint32_t cp) {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end()) return it->second;
    GlyphInfo& g = glyphs_[cp];
    const FontFace& face = font_.FaceOf(cp);
    float scale = font_.ScaleOf(face, static_cast<float>(pixelSize_));
    int x0, y0, x1, y1;
    stbtt_GetCodepointBitmapBox(&face.info, static_cast<int>(cp), scale, scale, &x0, &y0, &x1, &y1);
    int w = x1 - x0, h = y1 - y0;
    g.offsetX = static_cast<float>(x0);
    g.offsetY = static_cast<float>(y0);
    if (w <= 0 || h <= 0) {  // a space: placed, nothing to draw
        g.valid = true;
        return g;
    }
    // Rows fill from the top; a glyph with no room below the last row doubles the atlas.
    while (w + 2 > size_ && Grow()) {
    }
    // One empty pixel is kept around glyphs so that filtering does not pick up a neighbour. With a
    // side of 64 and the pen at 50, a glyph 14 wide needs 65 and starts a new row.
    if (penX_ + w + 1 > size_) penX_ = 1, penY_ += rowHeight_ + 1, rowHeight_ = 0;
    while (penY_ + h + 1 > size_ && Grow()) {
    }
    // Reached only when the atlas can grow no further. `full_` limits the log to one line per
    // atlas; it does not stop later, smaller glyphs from being placed.
    if (penY_ + h + 1 > size_ || penX_ + w + 1 > size_) {
        if (!full_)
            Log::Error("Font atlas full at size " + std::to_string(pixelSize_) +
                       "; some characters are not drawn");
        full_ = true;
        return g;
    }
    // Drawn straight into the atlas: its rows are the bitmap's stride.
    std::vector<std::uint8_t>& pixels = texture_->EditPixels();
    // The pixels are fetched after any growth, because Grow replaces the buffer and changes the
    // stride.
    stbtt_MakeCodepointBitmap(&face.info, &pixels[static_cast<size_t>(penY_) * size_ + penX_], w, h,
                              size_, scale, scale, static_cast<int>(cp));
    g.x = penX_, g.y = penY_, g.width = w, g.height = h, g.valid = true;
    penX_ += w + 1;
    rowHeight_ = std::max(rowHeight_, h);
    return g;
}

const std::shared_ptr<Texture>& FontAtlas::GetTexture() {
    return texture_;
}

// --- font ------------------------------------------------------------------------------------

Font::~Font() = default;

std::shared_ptr<Font> Font::LoadFile(const std::string& file) {
    auto face = std::make_unique<FontFace>();
    if (!face->Open(file)) {
        Log::Error(file + ": font file not found");
        return nullptr;
    }
    // Files under 12 bytes are turned away before stb_truetype reads their header. Index 0 also
    // picks the first font of a collection.
    const int offset = face->size >= 12 ? stbtt_GetFontOffsetForIndex(face->bytes, 0) : -1;
    if (offset < 0 || !stbtt_InitFont(&face->info, face->bytes, offset)) {
        Log::Error(file + ": not a TrueType font");
        return nullptr;
    }
    stbtt_GetFontVMetrics(&face->info, &face->ascent, &face->descent, &face->lineGap);
    auto font = std::make_shared<Font>();
    font->face_ = std::move(face);
    return font;
}

// Loaded once on first use; a failed load is kept as well, so later calls give null without trying
// again.
std::shared_ptr<Font> Font::Default() {
    static std::shared_ptr<Font> font = LoadFile(kDefaultFile);
    return font;
}

Font* Font::Fallback() const {
    // Looked up again under another resources root (the default font outlives runtimes).
    Runtime* rt = Runtime::Current();
    if (rt && rt->GetResources().Root() != fallbackRoot_) {
        // The root is noted before loading, so a missing fallback is not looked for again until
        // the root changes.
        fallbackRoot_ = rt->GetResources().Root();
        fallback_ = Resources::Load<Font>(kFallbackPath);
        // The fallback font finds itself here; keeping that pointer would make it own itself and
        // never be freed.
        if (fallback_.get() == this) fallback_.reset();
    }
    return fallback_.get();
}

const FontFace& Font::FaceOf(std::uint32_t cp) const {
    if (HasOwnGlyph(cp)) return *face_;
    Font* fb = Fallback();
    // When neither font has the character, this font's face draws its missing-glyph shape.
    return fb && fb->HasOwnGlyph(cp) ? *fb->face_ : *face_;
}

float Font::ScaleOf(const FontFace& face, float size) const {
    if (&face == face_.get()) return face_->ScaleFor(size);
    // The same em as this font's at that size.
    const float em = face_->ScaleFor(size) / stbtt_ScaleForMappingEmToPixels(&face_->info, 1);
    return stbtt_ScaleForMappingEmToPixels(&face.info, em);
}

float Font::Ascent(float size) const {
    return face_->ascent * face_->ScaleFor(size);
}
float Font::Descent(float size) const {
    return face_->descent * face_->ScaleFor(size);
}
float Font::LineHeight(float size) const {
    // `descent` is negative, so subtracting it adds the part below the baseline.
    return (face_->ascent - face_->descent + face_->lineGap) * face_->ScaleFor(size);
}
float Font::Advance(std::uint32_t cp, float size) const {
    int advance, lsb;
    const FontFace& face = FaceOf(cp);
    stbtt_GetCodepointHMetrics(&face.info, static_cast<int>(cp), &advance, &lsb);
    return advance * ScaleOf(face, size);
}
float Font::Kerning(std::uint32_t a, std::uint32_t b, float size) const {
    // Kerning pairs exist only within one font, so a pair touching the fallback gets none.
    if (!HasOwnGlyph(a) || !HasOwnGlyph(b)) return 0;
    return stbtt_GetCodepointKernAdvance(&face_->info, static_cast<int>(a), static_cast<int>(b)) *
           face_->ScaleFor(size);
}
bool Font::HasOwnGlyph(std::uint32_t cp) const {
    return stbtt_FindGlyphIndex(&face_->info, static_cast<int>(cp)) != 0;
}
bool Font::HasGlyph(std::uint32_t cp) const {
    if (HasOwnGlyph(cp)) return true;
    Font* fb = Fallback();
    return fb && fb->HasOwnGlyph(cp);
}

FontAtlas& Font::Atlas(int pixelSize) {
    // Atlases are held by pointer, so a returned reference stays good when the map grows.
    auto& slot = atlases_[pixelSize];
    if (!slot) slot = std::make_unique<FontAtlas>(*this, pixelSize);
    return *slot;
}

namespace {
// Runs during static initialization. LoadFile reports failure as null, which the loader turns into
// an AssetError.
const bool registered = [] {
    Resources::RegisterLoader(typeid(Font), {".ttf", ".otf"},
                              [](const std::string& file) -> std::shared_ptr<Asset> {
                                  auto font = Font::LoadFile(file);
                                  if (!font) throw AssetError(file + ": unusable font");
                                  return font;
                              });
    return true;
}();
}  // namespace

}  // namespace engine
