/*
 * Packs pictures into shared pages on the CPU and hands their pixels to GL later. Place finds or
 * makes a picture's slot: Allocate reserves room on a shelf of some page, and Copy queues the
 * framed pixels in pending_. Upload, with the GL context current, makes the page textures and
 * sends the queue, so PageHandle has an answer only after it. Slots, shelves and queue describe
 * the same places and are cleared together, and generation_ goes up whenever places in use are
 * taken away, because draw lists hold coordinates into them.
 */
#include "engine/ui/UIAtlas.h"

#include <algorithm>
#include <cstring>

#include "engine/render/Texture.h"

namespace engine {

UIAtlas::~UIAtlas() {
    if (GpuResource::ContextAlive()) ReleaseGpu();
}

bool UIAtlas::Packable(const Texture& texture) {
    // A page is sampled with linear filtering and clamping, so a picture that repeats or uses
    // point filtering would look different there.
    return texture.wrap == Texture::Wrap::Clamp && texture.filter == Texture::Filter::Bilinear &&
           texture.Width() > 0 && texture.Height() > 0;
}

bool UIAtlas::MayShare(const Texture& texture, int rows) {
    const bool glyphs = texture.PixelFormat() == Texture::Format::Coverage8;
    // The limit is on the rows in use, not the texture's height: a tall glyph atlas with few
    // filled rows still qualifies.
    return rows <= kMaxSide && texture.Width() <= (glyphs ? kMaxGlyphWidth : kMaxSide);
}

int UIAtlas::RowsToCopy(const Texture& texture) {
    const int width = texture.Width(), height = texture.Height();
    if (texture.PixelFormat() != Texture::Format::Coverage8) return height;
    const std::vector<std::uint8_t>& pixels = texture.PixelsToCopy();
    int last = -1;
    for (int y = height - 1; y >= 0 && last < 0; --y) {
        const std::uint8_t* row = &pixels[static_cast<size_t>(y) * width];
        // The scan runs from the bottom up and stops at the first row with any coverage; an empty
        // atlas leaves last at -1.
        if (std::any_of(row, row + width, [](std::uint8_t c) { return c != 0; })) last = y;
    }
    // Rows 0 to last plus one empty row make last + 2, rounded up to a whole step: last = 40 needs
    // 42 and gives 64, and an empty atlas gives 32. Stepping lets an atlas gain a few rows without
    // losing its place.
    const int rows = (last + 2 + kRowStep - 1) / kRowStep * kRowStep;
    return std::clamp(rows, 1, height);
}

std::optional<UIAtlas::Placement> UIAtlas::Place(const Texture& texture, unsigned frame) {
    if (!Packable(texture)) return std::nullopt;
    const int width = texture.Width(), height = texture.Height();
    auto it = slots_.find(&texture);
    const bool changed = it == slots_.end() || it->second.version != texture.Version();
    // An unchanged picture reuses its stored row count, which spares scanning its pixels on every
    // call.
    const int rows = changed ? RowsToCopy(texture) : it->second.rows;
    // A glyph atlas that grew, or filled rows below its place: its old place stays unused.
    if (it != slots_.end() && (it->second.width != width || it->second.height != height ||
                               it->second.rows < rows || !MayShare(texture, rows))) {
        slots_.erase(it);
        it = slots_.end();
        ++generation_;
    }
    if (!MayShare(texture, rows)) return std::nullopt;
    if (it == slots_.end()) {
        // The frame adds kPad on each side, so a 100 x 50 picture takes 104 x 54.
        std::optional<Slot> slot = Allocate(width + 2 * kPad, rows + 2 * kPad, frame);
        if (!slot) return std::nullopt;
        slot->width = width;
        slot->height = height;
        slot->rows = rows;
        it = slots_.emplace(&texture, *slot).first;
    }
    Slot& slot = it->second;
    if (slot.version != texture.Version()) {
        if (!Copy(texture, slot)) {  // a PNG that turned out broken: an empty texture now
            slots_.erase(it);
            return std::nullopt;
        }
        slot.version = texture.Version();
    }
    pages_[static_cast<size_t>(slot.page)].lastUsed = frame;
    const auto pageWidth = static_cast<float>(kPageWidth);
    const auto pageHeight = static_cast<float>(pages_[static_cast<size_t>(slot.page)].height);
    Placement p;
    p.page = slot.page;
    // The offset skips the frame, and the scale uses the full height even when fewer rows were
    // copied, so the picture's own coordinates map unchanged. A 64 x 64 picture on a page 256 tall
    // gets the scale (0.03125, 0.25).
    p.offset = {static_cast<float>(slot.x + kPad) / pageWidth,
                static_cast<float>(slot.y + kPad) / pageHeight};
    p.scale = {static_cast<float>(width) / pageWidth, static_cast<float>(height) / pageHeight};
    return p;
}

// Batches that use no page pass -1, which is ignored.
void UIAtlas::Touch(int page, unsigned frame) {
    if (page >= 0 && page < PageCount()) pages_[static_cast<size_t>(page)].lastUsed = frame;
}

// Shelves: pictures side by side in a row as tall as the tallest so far, rows down the page.
bool UIAtlas::Fits(Page& page, int width, int height, int& x, int& y) {
    // The current shelf may still grow taller, since nothing lies below it yet. The page is
    // changed only when the picture fits.
    if (page.shelfX + width <= kPageWidth && page.shelfY + height <= page.height) {
        x = page.shelfX, y = page.shelfY;
        page.shelfX += width;
        page.shelfHeight = std::max(page.shelfHeight, height);
        return true;
    }
    // With 1900 of 2048 columns taken on a shelf 54 tall, a picture 200 wide starts the next shelf
    // at x = 0, y = 54.
    const int nextRow = page.shelfY + page.shelfHeight;
    if (width > kPageWidth || nextRow + height > page.height) return false;
    x = 0, y = nextRow;
    page.shelfX = width, page.shelfY = nextRow, page.shelfHeight = height;
    return true;
}

std::optional<UIAtlas::Slot> UIAtlas::Allocate(int width, int height, unsigned frame) {
    Slot slot;
    for (size_t i = 0; i < pages_.size(); ++i)
        if (Fits(pages_[i], width, height, slot.x, slot.y)) {
            slot.page = static_cast<int>(i);
            return slot;
        }
    // A page below its largest size doubles, and its pictures are placed again.
    for (size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i].height < kLastHeight) {
            // Emptying comes with the doubling because page coordinates are divided by the height:
            // every place on the page would otherwise point to the wrong rows.
            Empty(static_cast<int>(i));
            pages_[i].height *= 2;
            // One doubling may not be enough: 644 framed rows do not fit a page grown from 256 to
            // 512, so the search goes on to a new page.
            if (!Fits(pages_[i], width, height, slot.x, slot.y)) break;
            slot.page = static_cast<int>(i);
            return slot;
        }
    if (PageCount() < kMaxPages) {
        // The height is settled before the page is added: 644 rows take it from 256 to 1024.
        Page page;
        while (page.height < height && page.height < kLastHeight) page.height *= 2;
        if (!Fits(page, width, height, slot.x, slot.y)) return std::nullopt;
        pages_.push_back(page);
        slot.page = PageCount() - 1;
        return slot;
    }
    // Every page full: empty the one drawn least recently, if it has been idle a while.
    auto idle = std::min_element(pages_.begin(), pages_.end(), [](const Page& a, const Page& b) {
        return a.lastUsed < b.lastUsed;
    });
    // A page last drawn in frame 500 can be emptied from frame 620 on.
    if (idle->lastUsed + kIdleFrames > frame) return std::nullopt;
    slot.page = static_cast<int>(idle - pages_.begin());
    Empty(slot.page);
    if (!Fits(*idle, width, height, slot.x, slot.y)) return std::nullopt;
    return slot;
}

void UIAtlas::Empty(int page) {
    std::erase_if(slots_, [&](const auto& entry) { return entry.second.page == page; });
    // Copies still queued for this page must go too, or Upload would write them over the pictures
    // placed next.
    std::erase_if(pending_, [&](const Pending& p) { return p.page == page; });
    Page& p = pages_[static_cast<size_t>(page)];
    p.shelfX = p.shelfY = p.shelfHeight = 0;
    ++generation_;
}

bool UIAtlas::Copy(const Texture& texture, const Slot& slot) {
    const std::vector<std::uint8_t>& src = texture.PixelsToCopy();
    const bool coverage = texture.PixelFormat() == Texture::Format::Coverage8;
    const int w = slot.width, h = slot.rows;
    // Checked after the pixels are fetched, since a broken picture shows its real size only then.
    if (texture.Width() != w || texture.Height() != slot.height ||
        src.size() < static_cast<size_t>(w) * slot.height * (coverage ? 1 : 4))
        return false;
    const int fw = w + 2 * kPad, fh = h + 2 * kPad;
    std::vector<std::uint8_t> framed(static_cast<size_t>(fw) * fh * 4);
    // A glyph atlas's coverage becomes white with that coverage as alpha: drawn with the
    // label's colour, exactly what its own text shader gives.
    auto pixel = [&](int x, int y, std::uint8_t* out) {
        // Clamping repeats the edge pixels into the frame: for w = 10, columns 0 to 2 read source
        // column 0 and columns 11 to 13 read column 9.
        const size_t at = static_cast<size_t>(std::clamp(y - kPad, 0, h - 1)) * w +
                          static_cast<size_t>(std::clamp(x - kPad, 0, w - 1));
        if (coverage) {
            out[0] = out[1] = out[2] = 255;
            out[3] = src[at];
        } else {
            std::memcpy(out, &src[at * 4], 4);
        }
    };
    for (int y = 0; y < fh; ++y)
        for (int x = 0; x < fw; ++x) pixel(x, y, &framed[(static_cast<size_t>(y) * fw + x) * 4]);
    // A picture changed twice before a draw needs only its last pixels.
    std::erase_if(pending_, [&](const Pending& p) {
        return p.page == slot.page && p.x == slot.x && p.y == slot.y;
    });
    pending_.push_back({slot.page, slot.x, slot.y, fw, fh, std::move(framed)});
    texture.CopyTaken();
    return true;
}

void UIAtlas::Upload() {
    for (Page& page : pages_) {
        // A page that doubled gets new storage, which loses its old pixels; Empty has already
        // dropped its slots, so its pictures are queued again as they are placed.
        if (page.handle && page.handleHeight == page.height) continue;
        if (!page.handle) {
            glGenTextures(1, &page.handle);
            TrackGpu();
        }
        glBindTexture(GL_TEXTURE_2D, page.handle);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kPageWidth, page.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        page.handleHeight = page.height;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    if (pending_.empty()) return;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (const Pending& p : pending_) {
        // The page index is still valid here: pages are removed only in ReleaseGpu, which clears
        // the queue as well.
        glBindTexture(GL_TEXTURE_2D, pages_[static_cast<size_t>(p.page)].handle);
        glTexSubImage2D(GL_TEXTURE_2D, 0, p.x, p.y, p.width, p.height, GL_RGBA, GL_UNSIGNED_BYTE,
                        p.rgba.data());
    }
    pending_.clear();
}

GLuint UIAtlas::PageHandle(int page) const {
    return page >= 0 && page < PageCount() ? pages_[static_cast<size_t>(page)].handle : 0;
}

void UIAtlas::ReleaseGpu() {
    // The pages' pixels go with their textures: every picture is placed and copied afresh.
    for (Page& page : pages_)
        if (page.handle) glDeleteTextures(1, &page.handle);
    pages_.clear();
    slots_.clear();
    pending_.clear();
    ++generation_;
}

}  // namespace engine
