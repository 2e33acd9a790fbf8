#pragma once

// The interface's pictures and glyph atlases packed into a few large textures (pages), so that
// a screen of icons, cards and labels in several sizes draws in a handful of draws instead of
// one per picture. A picture keeps its own pixels; its page holds a copy framed by its edge
// pixels repeated kPad times, so bilinear filtering at the picture's border reads what
// clamping to its own edge would: the screen looks the same either way.
//
// Placing is CPU work done while a draw list is built, and copies the picture's pixels when it
// is new or changed (a glyph atlas that gained characters); the copies reach the GPU when the
// renderer draws (Upload). Of a glyph atlas only the rows in use are copied (the rows below its
// last glyph are empty, and no text samples them). Pictures that repeat, use point filtering or
// are larger than kMaxSide (a glyph atlas: wider than kMaxGlyphWidth or with more rows in use
// than kMaxSide) stay on their own texture. A page is kPageWidth wide and starts kFirstHeight
// tall; when full, it doubles its height up to kLastHeight (emptied: its pictures are placed
// again from their own pixels), so a screen of a few icons and labels keeps a small page and
// the shop's many pictures share one large one. When every
// page is full, the page drawn least recently (and not for kIdleFrames) is emptied for
// newcomers; until one is, newcomers draw on their own texture.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Gl.h"
#include "engine/render/GpuResource.h"

namespace engine {

class Texture;

class UIAtlas : public GpuResource {
public:
    static constexpr int kPageWidth = 2048;
    static constexpr int kFirstHeight = 256;
    static constexpr int kLastHeight = 2048;
    static constexpr int kPad = 2;
    static constexpr int kMaxSide = 640;
    static constexpr int kMaxGlyphWidth = 1024;
    static constexpr int kRowStep = 32;  // rows of a glyph atlas are copied in steps of this
    static constexpr int kMaxPages = 4;
    static constexpr unsigned kIdleFrames = 120;

    // Where a picture's texture coordinates land in its page.
    struct Placement {
        int page = -1;
        Vector2 offset{0, 0}, scale{1, 1};
        Vector2 Map(const Vector2& uv) const { return offset + uv * scale; }
    };

    ~UIAtlas() override;

    // The picture's place in a page, packed now when it is new, has a new size or new pixels;
    // none when it stays on its own texture. `frame` counts the frames drawn.
    std::optional<Placement> Place(const Texture& texture, unsigned frame);
    // A page was drawn in this frame (it is not emptied while in use).
    void Touch(int page, unsigned frame);
    // Counts the pictures that lost their place (a page emptied, a picture that grew): draw
    // lists built before hold texture coordinates of places that are gone.
    unsigned Generation() const { return generation_; }
    int PageCount() const { return static_cast<int>(pages_.size()); }

    // Brings the pages' GL textures up to date with the pictures placed (context current).
    void Upload();
    // The GL texture of a page (after Upload), 0 without one.
    GLuint PageHandle(int page) const;
    void ReleaseGpu() override;

private:
    struct Slot {
        int page = -1, x = 0, y = 0, width = 0, height = 0;
        int rows = 0;  // the rows copied: all but the empty ones under a glyph atlas's last
        std::uint64_t version = 0;
    };
    struct Page {
        int height = kFirstHeight;
        int shelfX = 0, shelfY = 0, shelfHeight = 0;
        unsigned lastUsed = 0;
        GLuint handle = 0;
        int handleHeight = 0;  // the height the GL texture was made with
    };
    // A picture's framed pixels waiting for the GPU.
    struct Pending {
        int page, x, y, width, height;
        std::vector<std::uint8_t> rgba;
    };

    static bool Packable(const Texture& texture);
    // Whether a picture with this many rows to copy may share a page.
    static bool MayShare(const Texture& texture, int rows);
    // The rows of the picture that must be copied: all of them, or a glyph atlas's rows down to
    // one empty row under its last glyph (which filtering at that glyph's lower edge reads).
    static int RowsToCopy(const Texture& texture);
    // Room for a framed picture in some page: its page and corner, or none.
    std::optional<Slot> Allocate(int width, int height, unsigned frame);
    static bool Fits(Page& page, int width, int height, int& x, int& y);
    void Empty(int page);
    // False when the picture's pixels are not what its size promised (a broken PNG).
    bool Copy(const Texture& texture, const Slot& slot);

    std::vector<Page> pages_;
    std::unordered_map<const Texture*, Slot> slots_;
    std::vector<Pending> pending_;
    unsigned generation_ = 0;
};

}  // namespace engine
