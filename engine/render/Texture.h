#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>
#include "engine/render/Gl.h"

#include "engine/core/Asset.h"
#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/render/GpuResource.h"

namespace engine {

// An image: pixels on the CPU (row 0 is the top of the image), and a GL texture made from them
// on first use while a window's context is current. Loaded from PNG files ("Textures/Wood"
// reads assets/Textures/Wood.png) or made from pixels in code. Most images are RGBA8; a glyph
// atlas is Coverage8, one byte per pixel, drawn as white with that coverage as its alpha.
//
// A PNG's size and chunk layout are checked when it loads; its pixels are decoded on first
// use (a pixel read or the GL upload). Most pictures of the interface are not on screen when
// the game starts, and a run without a window never needs them, so start-up does not pay
// for inflating every image. A file whose compressed data turns out to be broken logs one
// line naming it at that first use and becomes an empty texture. The file's bytes stay, so a
// PNG's decoded pixels go once they are uploaded (the GPU has them) unless the pixels were
// read on the CPU; a later read or a new context decodes them again.
class Texture : public Asset, public GpuResource {
public:
    enum class Filter { Point, Bilinear };
    enum class Wrap { Clamp, Repeat };
    enum class Format { Rgba8, Coverage8 };

    static std::shared_ptr<Texture> FromPixels(int width, int height,
                                               std::vector<std::uint8_t> pixels,
                                               Format format = Format::Rgba8);
    // Reads a PNG file and checks its header and chunks; throws AssetError naming the file on
    // a bad or oversized image. The pixels are decoded on first use.
    static std::shared_ptr<Texture> LoadPng(const std::string& file);
    ~Texture() override;

    int Width() const { return width_; }
    int Height() const { return height_; }
    Format PixelFormat() const { return format_; }
    static int BytesPerPixel(Format format) { return format == Format::Coverage8 ? 1 : 4; }
    // Width * height pixels of BytesPerPixel(PixelFormat()) bytes each.
    const std::vector<std::uint8_t>& Pixels() const;
    // The pixels for one copy made elsewhere (the interface's atlas, which draws instead of
    // this texture): a PNG's are decoded for it and, unless someone reads them on the CPU,
    // dropped again by CopyTaken, as an upload drops them.
    const std::vector<std::uint8_t>& PixelsToCopy() const;
    void CopyTaken() const;
    // Changes whenever the pixels are replaced; no two textures ever share a version, so a
    // copy kept elsewhere (the interface's atlas) knows it is stale even when another texture
    // took this one's address.
    std::uint64_t Version() const { return version_; }
    // Whether the pixels are in memory (a loaded PNG stays compressed until first use, and
    // again after its upload).
    bool IsDecoded() const { return encoded_.empty() || decoded_; }
    // Replaces the pixels (width * height * BytesPerPixel(format) bytes); the GPU copy follows
    // on next use.
    void SetPixels(int width, int height, std::vector<std::uint8_t> pixels,
                   Format format = Format::Rgba8);
    // The pixels to change in place; the GPU copy follows on next use.
    std::vector<std::uint8_t>& EditPixels();
    // A Coverage8 pixel reads as white with the coverage as alpha, as it is drawn.
    Color GetPixel(int x, int y) const;

    Filter filter = Filter::Bilinear;
    Wrap wrap = Wrap::Clamp;

    // The GL texture, made or refreshed now; 0 when no context is current.
    GLuint Handle();
    void ReleaseGpu() override;

    // Largest image side and PNG file we accept: the loader refuses larger ones before decoding.
    static constexpr int kMaxSide = 4096;
    static constexpr std::size_t kMaxFileBytes = 32u << 20;

private:
    // Inflates the PNG kept in encoded_ into pixels_ unless they are there.
    void Decode() const;

    mutable int width_ = 0, height_ = 0;
    Format format_ = Format::Rgba8;
    mutable std::vector<std::uint8_t> pixels_;
    // The PNG file's bytes, while the pixels are the file's.
    mutable std::vector<std::uint8_t> encoded_;
    mutable bool decoded_ = false;    // pixels_ holds encoded_'s image
    mutable bool readOnCpu_ = false;  // someone reads the pixels: they stay after upload
    std::string file_;
    GLuint handle_ = 0;
    static std::uint64_t NextVersion();
    std::uint64_t version_ = NextVersion(), uploadedVersion_ = 0;
    Filter uploadedFilter_ = Filter::Bilinear;
    Wrap uploadedWrap_ = Wrap::Clamp;
};

// A picture for the interface: a rectangle of a texture, in pixels from the image's top-left
// corner, with a pivot (0..1 of the rectangle, from its top-left) and optional nine-slice
// borders (left, top, right, bottom in pixels). "Sprites/Name" loads Sprites/Name.png whole,
// or Sprites/Name.json: {"type": "Sprite", "texture": "@Sprites/Atlas", "rect": [x, y, w, h]}.
class Sprite : public Asset {
public:
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, glm::vec4 rect,
                                          Vector2 pivot = {0.5f, 0.5f});

    std::shared_ptr<Texture> texture;
    glm::vec4 rect{0, 0, 0, 0};  // x, y, width, height in pixels
    Vector2 pivot{0.5f, 0.5f};
    glm::vec4 border{0, 0, 0, 0};

    float Width() const { return rect.z; }
    float Height() const { return rect.w; }
    // Texture coordinates of the rectangle: (u0, v0) top-left, (u1, v1) bottom-right.
    glm::vec4 UvRect() const;
    void Reflect(FieldVisitor& v) override;
};

}  // namespace engine
