/*
 * Loads PNG textures and sprites, hands out their pixels and uploads them to GL on demand. LoadPng
 * checks the file's structure but keeps the bytes compressed; Decode inflates them the first time
 * pixels or an upload need them. Each change of content takes a new version number, and Handle
 * uploads when that number differs from the last one uploaded. A sprite is a pixel rectangle on a
 * shared texture, made whole from a PNG or read from a JSON file. Loaders for both types are
 * registered during static initialisation.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/AssetReference.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Resources.h"

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace engine {

namespace {
// stb_image leaves its reason unset for some broken streams.
std::string FailureReason() {
    const char* reason = stbi_failure_reason();
    return reason ? reason : "broken image data";
}
}  // namespace

std::shared_ptr<Texture> Texture::FromPixels(int width, int height,
                                             std::vector<std::uint8_t> pixels, Format format) {
    auto t = std::make_shared<Texture>();
    t->SetPixels(width, height, std::move(pixels), format);
    return t;
}

Texture::~Texture() {
    if (handle_) ReleaseGpu();
}

void Texture::SetPixels(int width, int height, std::vector<std::uint8_t> pixels, Format format) {
    // Checked before any field changes, so a throw leaves the texture as it was. For example, 3 x
    // 2 needs 6 bytes as Coverage8 and 24 as RGBA. A zero size passes with an empty vector.
    if (width < 0 || height < 0 ||
        pixels.size() != static_cast<size_t>(width) * height * BytesPerPixel(format))
        throw std::invalid_argument(
            "Texture::SetPixels: pixels must hold width * height * bytes per pixel");
    width_ = width;
    height_ = height;
    format_ = format;
    pixels_ = std::move(pixels);
    encoded_ = {};
    version_ = NextVersion();
}

std::uint64_t Texture::NextVersion() {
    // One counter serves all textures, so two contents do not share a number. It starts at 1,
    // leaving 0 to mean "nothing uploaded" in uploadedVersion_.
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

std::vector<std::uint8_t>& Texture::EditPixels() {
    // Must come before encoded_ is dropped, since afterwards there is nothing left to decode.
    Decode();
    encoded_ = {};  // the pixels are no longer the file's
    // The version moves when the reference is handed out, not when it is written through. Writes
    // made after a later Handle() need another EditPixels() call to be uploaded.
    version_ = NextVersion();
    return pixels_;
}

const std::vector<std::uint8_t>& Texture::Pixels() const {
    Decode();
    // Nothing here clears this flag again: from the first CPU read on, neither an upload nor
    // CopyTaken() drops the decoded pixels.
    readOnCpu_ = true;
    return pixels_;
}

// Leaves readOnCpu_ alone, unlike Pixels(), so that CopyTaken() may free the memory once the
// caller has its copy. The reference shows an empty vector after that.
const std::vector<std::uint8_t>& Texture::PixelsToCopy() const {
    Decode();
    return pixels_;
}

void Texture::CopyTaken() const {
    if (!decoded_ || readOnCpu_) return;
    // Swapping with a temporary gives the memory back; clear() would keep the capacity. With
    // decoded_ false, the next Decode() rebuilds the pixels from encoded_.
    std::vector<std::uint8_t>().swap(pixels_);
    decoded_ = false;
}

void Texture::Decode() const {
    // Without encoded bytes, the pixels came from code or an earlier decode failed; either way
    // there is nothing to do.
    if (encoded_.empty() || decoded_) return;
    int w = 0, h = 0, channels = 0;
    // The final 4 asks for RGBA whatever the file holds, which is why the copy below takes w * h *
    // 4 bytes.
    unsigned char* data = stbi_load_from_memory(encoded_.data(), static_cast<int>(encoded_.size()),
                                                &w, &h, &channels, 4);
    if (!data || w != width_ || h != height_) {
        Log::Error(file_ + ": png: cannot decode (" +
                   (data ? std::string("size differs from its header") : FailureReason()) + ")");
        stbi_image_free(data);
        encoded_ = {};  // said once: an empty texture from now on
        width_ = height_ = 0;
        pixels_.clear();
        return;
    }
    pixels_.assign(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    decoded_ = true;
}

Color Texture::GetPixel(int x, int y) const {
    Decode();
    readOnCpu_ = true;
    // A failed decode has set both sizes to 0, so every coordinate then ends here as well.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color::Clear();
    // Rows lie one after another: in a texture 4 wide, (1, 2) is pixel 2 * 4 + 1 = 9, which starts
    // at byte 36 in RGBA.
    const size_t at = static_cast<size_t>(y) * width_ + x;
    // Coverage becomes the alpha of plain white: a byte of 51 gives {1, 1, 1, 0.2}.
    if (format_ == Format::Coverage8) return {1, 1, 1, pixels_[at] / 255.f};
    const std::uint8_t* p = &pixels_[at * 4];
    return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
}

// Returns 0 without a context or with an empty image. Otherwise the texture is left bound to
// GL_TEXTURE_2D on the active unit, even when nothing had to be uploaded.
GLuint Texture::Handle() {
    if (!ContextAlive()) return 0;
    // Decoded for an upload only: once uploaded, a PNG's pixels may be gone.
    if (uploadedVersion_ != version_) Decode();
    if (width_ == 0 || height_ == 0) return 0;
    if (!handle_) {
        glGenTextures(1, &handle_);
        TrackGpu();
        uploadedVersion_ = 0;
    }
    glBindTexture(GL_TEXTURE_2D, handle_);
    const bool upload = uploadedVersion_ != version_;
    if (upload) {
        // GL assumes by default that rows start on 4-byte boundaries; a Coverage8 row of 5 pixels
        // would be read as 8 bytes and skew the image.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (format_ == Format::Coverage8)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width_, height_, 0, GL_RED, GL_UNSIGNED_BYTE,
                         pixels_.data());
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         pixels_.data());
        uploadedVersion_ = version_;
        // A PNG's pixels can be decoded again from the file's bytes when they are needed.
        if (decoded_ && !readOnCpu_) {
            std::vector<std::uint8_t>().swap(pixels_);
            decoded_ = false;
        }
    }
    // filter and wrap can change without a new version, so they are compared separately. A new GL
    // texture needs them set in any case: its default minifying filter expects mipmaps, and only
    // level 0 is uploaded.
    if (upload || uploadedFilter_ != filter || uploadedWrap_ != wrap) {
        GLint f = filter == Filter::Point ? GL_NEAREST : GL_LINEAR;
        GLint w = wrap == Wrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, w);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, w);
        uploadedFilter_ = filter;
        uploadedWrap_ = wrap;
    }
    return handle_;
}

void Texture::ReleaseGpu() {
    // Once the context is gone its textures went with it, so the name is only forgotten.
    if (handle_ && ContextAlive()) glDeleteTextures(1, &handle_);
    handle_ = 0;
    // Handle() tests the version before it creates a new name, so the reset has to happen here for
    // a PNG's pixels to be decoded again for the next upload.
    uploadedVersion_ = 0;
}

namespace {
// The caller makes sure that four bytes exist from at. The bytes 0, 0, 1, 0 give 256. Widening
// before the shift keeps a high first byte out of the sign bit of an int.
std::uint32_t BigEndian32(const std::vector<unsigned char>& bytes, size_t at) {
    return (std::uint32_t(bytes[at]) << 24) | (std::uint32_t(bytes[at + 1]) << 16) |
           (std::uint32_t(bytes[at + 2]) << 8) | std::uint32_t(bytes[at + 3]);
}

// Walks the chunks from IHDR to IEND without inflating anything: a cut-off or garbled file is
// refused at load, as it would be by a full decode.
bool ChunksComplete(const std::vector<unsigned char>& bytes) {
    // Chunks follow the 8-byte signature. Each takes 12 bytes besides its data: length, type and
    // checksum, 4 each. IHDR with its 13 data bytes therefore puts the next chunk at 8 + 25 = 33.
    size_t at = 8;
    bool data = false;
    while (at + 12 <= bytes.size()) {
        // Held in 64 bits so that adding a length near the 32-bit limit cannot wrap round and pass
        // the bounds test.
        const std::uint64_t length = BigEndian32(bytes, at);
        const std::string_view type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        if (at + 12 + length > bytes.size()) return false;
        if (type == "IDAT") data = true;
        // An image without any IDAT is refused too. Checksums are not compared, and bytes after
        // IEND are not looked at.
        if (type == "IEND") return data;
        at += 12 + length;
    }
    return false;
}
}  // namespace

std::shared_ptr<Texture> Texture::LoadPng(const std::string& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) throw AssetError(file + ": cannot read the file");
    // Tested before the buffer is allocated, so an oversized file costs no memory.
    if (size > kMaxFileBytes)
        throw AssetError(file + ": file size: " + std::to_string(size) + " bytes, more than " +
                         std::to_string(kMaxFileBytes));
    std::vector<unsigned char> bytes(size);
    std::ifstream in(file, std::ios::binary);
    // The peek catches a file that grew after its size was taken; a shorter one fails the read
    // itself.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)) ||
        in.peek() != std::ifstream::traits_type::eof())
        throw AssetError(file + ": cannot read the file");
    // The size is read from the header here, before stb_image sees the data: a file that
    // claims a huge image must not make it allocate.
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 33 bytes are the signature plus a whole IHDR chunk, so the fixed offsets read below are in
    // range.
    if (bytes.size() < 33 || !std::equal(kSignature, kSignature + 8, bytes.begin()) ||
        std::string(bytes.begin() + 12, bytes.begin() + 16) != "IHDR")
        throw AssetError(file + ": png: not a PNG image");
    const std::uint32_t headerW = BigEndian32(bytes, 16), headerH = BigEndian32(bytes, 20);
    if (headerW == 0 || headerH == 0 || headerW > kMaxSide || headerH > kMaxSide)
        throw AssetError(file + ": width/height: " + std::to_string(headerW) + " x " +
                         std::to_string(headerH) + " is outside 1.." + std::to_string(kMaxSide));
    int w = 0, h = 0, channels = 0;
    const int len = static_cast<int>(bytes.size());
    // Reads the header only, refusing kinds of PNG that stb_image does not support while the load
    // can still fail with an exception; Decode() can only log.
    if (!stbi_info_from_memory(bytes.data(), len, &w, &h, &channels))
        throw AssetError(file + ": png: cannot decode (" + FailureReason() + ")");
    if (!ChunksComplete(bytes)) throw AssetError(file + ": png: the file is cut short");
    auto t = std::make_shared<Texture>();
    t->width_ = w;
    t->height_ = h;
    t->encoded_ = std::move(bytes);
    t->file_ = file;
    t->SetName(std::filesystem::path(file).stem().string());
    return t;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, glm::vec4 rect,
                                       Vector2 pivot) {
    auto s = std::make_shared<Sprite>();
    s->texture = std::move(texture);
    s->rect = rect;
    s->pivot = pivot;
    return s;
}

glm::vec4 Sprite::UvRect() const {
    if (!texture || texture->Width() == 0 || texture->Height() == 0) return {0, 0, 1, 1};
    const float w = static_cast<float>(texture->Width()), h = static_cast<float>(texture->Height());
    // Turns x, y, width, height in pixels into two corners in 0..1: {16, 8, 32, 16} on a 64 x 32
    // texture gives {0.25, 0.25, 0.75, 0.75}.
    return {rect.x / w, rect.y / h, (rect.x + rect.z) / w, (rect.y + rect.w) / h};
}

void Sprite::Reflect(FieldVisitor& v) {
    v("texture", texture);
    v("rect", rect);
    v("pivot", pivot);
    v("border", border);
}

TIPTOE_ASSET(Sprite);

namespace {
// Sprite files name their texture as "@path"; nothing else can be referenced from them.
class SpriteResolver : public RefResolver {
public:
    Object* ResolveObject(const nlohmann::json&, std::string& error) override {
        error = "a sprite can only reference a texture, as \"@path\"";
        return nullptr;
    }
    std::shared_ptr<Asset> ResolveAsset(const nlohmann::json& token, std::type_index type,
                                        std::string& error) override {
        return LoadReferencedAsset(Resources::Current(), token, type, error);
    }
};

std::shared_ptr<Asset> LoadSprite(const std::string& file) {
    const std::string name = std::filesystem::path(file).stem().string();
    if (std::filesystem::path(file).extension() == ".png") {
        // Calls LoadPng directly, so this sprite gets a Texture object of its own. The size is
        // known from the header, without decoding.
        auto t = Texture::LoadPng(file);
        auto s = Sprite::Create(t, {0, 0, float(t->Width()), float(t->Height())});
        s->SetName(name);
        return s;
    }
    std::ifstream in(file, std::ios::binary);
    // With exceptions switched off, bad JSON comes back as a discarded value. A file that cannot
    // be opened ends the same way and is reported as malformed.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw AssetError(file + ": malformed JSON");
    auto s = std::make_shared<Sprite>();
    s->SetName(name);
    SpriteResolver resolver;
    JsonReader reader(j, file, "Sprite", resolver);
    reader.ReadInto(*s);
    if (!s->texture) throw AssetError(file + ": texture: missing");
    const glm::vec4 r = s->rect;
    // Only a rectangle with neither width nor height counts as absent; one with just one of them
    // is an error. On a 64 x 64 texture, {48, 0, 32, 16} is refused because 48 + 32 = 80 passes
    // the right edge.
    if (r.z <= 0 && r.w <= 0)  // no rectangle: the whole texture
        s->rect = {0, 0, float(s->texture->Width()), float(s->texture->Height())};
    else if (r.x < 0 || r.y < 0 || r.z <= 0 || r.w <= 0 || r.x + r.z > s->texture->Width() ||
             r.y + r.w > s->texture->Height())
        throw AssetError(file + ": rect: lies outside the " + std::to_string(s->texture->Width()) +
                         " x " + std::to_string(s->texture->Height()) + " texture");
    return s;
}

// The constant exists so that its initialiser runs the registration. Both types claim ".png", so
// the requested type decides which loader applies.
[[maybe_unused]] const bool registered = [] {
    Resources::RegisterLoader(typeid(Texture), {".png"},
                              [](const std::string& file) { return Texture::LoadPng(file); });
    Resources::RegisterLoader(typeid(Sprite), {".png", ".json"}, LoadSprite);
    return true;
}();
}  // namespace

}  // namespace engine
