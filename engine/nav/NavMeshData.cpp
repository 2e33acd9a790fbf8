#include "engine/nav/NavMeshData.h"

#include <cmath>
#include <cstring>

#include <DetourTileCacheBuilder.h>

#include "engine/nav/TileCacheCodec.h"

namespace engine {

namespace {
std::uint32_t Checksum(const std::uint8_t* data, size_t size) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h;
}

class Writer {
public:
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void F32(float f) {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Bytes(const std::vector<std::uint8_t>& b) { out.insert(out.end(), b.begin(), b.end()); }
    std::vector<std::uint8_t> out;
};

class Reader {
public:
    Reader(const std::uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool U32(std::uint32_t& v) {
        if (size_ - pos_ < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(data_[pos_ + i]) << (8 * i);
        pos_ += 4;
        return true;
    }
    bool I32(int& v) {
        std::uint32_t u;
        if (!U32(u)) return false;
        v = static_cast<int>(u);
        return true;
    }
    bool F32(float& f) {
        std::uint32_t v;
        if (!U32(v)) return false;
        std::memcpy(&f, &v, 4);
        return std::isfinite(f);
    }
    bool Bytes(size_t n, std::vector<std::uint8_t>& b) {
        if (size_ - pos_ < n) return false;
        b.assign(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
        return true;
    }
    bool AtEnd() const { return pos_ == size_; }

private:
    const std::uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

constexpr size_t kHeaderSize = 16;  // magic, version, payload length, checksum
}  // namespace

std::vector<std::uint8_t> NavMeshData::Serialize() const {
    Writer body;
    body.F32(origin.x);
    body.F32(origin.y);
    body.F32(origin.z);
    body.F32(cellSize);
    body.F32(cellHeight);
    body.U32(static_cast<std::uint32_t>(tileSize));
    body.F32(agentHeight);
    body.F32(agentRadius);
    body.F32(agentMaxClimb);
    body.F32(maxSimplificationError);
    body.U32(static_cast<std::uint32_t>(tilesX));
    body.U32(static_cast<std::uint32_t>(tilesZ));
    body.U32(static_cast<std::uint32_t>(layers.size()));
    for (const auto& layer : layers) {
        body.U32(static_cast<std::uint32_t>(layer.size()));
        body.Bytes(layer);
    }
    Writer all;
    all.U32(kMagic);
    all.U32(kVersion);
    all.U32(static_cast<std::uint32_t>(body.out.size()));
    all.U32(Checksum(body.out.data(), body.out.size()));
    all.Bytes(body.out);
    return all.out;
}

std::optional<NavMeshData> NavMeshData::Parse(const std::vector<std::uint8_t>& bytes,
                                              std::string& error) {
    Reader head(bytes.data(), bytes.size());
    std::uint32_t magic = 0, version = 0, length = 0, checksum = 0;
    if (!head.U32(magic) || magic != kMagic) {
        error = "not navigation data (bad magic)";
        return std::nullopt;
    }
    if (!head.U32(version) || version != kVersion) {
        error = "navigation data of version " + std::to_string(version) + ", expected " +
                std::to_string(kVersion) + " (bake the level again)";
        return std::nullopt;
    }
    if (!head.U32(length) || !head.U32(checksum) || length != bytes.size() - kHeaderSize) {
        error = "navigation data is truncated";
        return std::nullopt;
    }
    if (Checksum(bytes.data() + kHeaderSize, length) != checksum) {
        error = "navigation data is damaged (checksum mismatch)";
        return std::nullopt;
    }

    Reader r(bytes.data() + kHeaderSize, length);
    NavMeshData d;
    std::uint32_t layerCount = 0;
    const bool ok = r.F32(d.origin.x) && r.F32(d.origin.y) && r.F32(d.origin.z) &&
                    r.F32(d.cellSize) && r.F32(d.cellHeight) && r.I32(d.tileSize) &&
                    r.F32(d.agentHeight) && r.F32(d.agentRadius) && r.F32(d.agentMaxClimb) &&
                    r.F32(d.maxSimplificationError) && r.I32(d.tilesX) && r.I32(d.tilesZ) &&
                    r.U32(layerCount);
    if (!ok) {
        error = "navigation data has a broken header";
        return std::nullopt;
    }
    // The layer grids are addressed with bytes, so a tile and its border fit in 255 cells.
    if (d.cellSize <= 0 || d.cellHeight <= 0 || d.tileSize < 8 || d.tileSize > 200 ||
        d.agentHeight <= 0 || d.agentRadius < 0 || d.agentMaxClimb < 0 || d.tilesX < 1 ||
        d.tilesZ < 1 || d.tilesX > 256 || d.tilesZ > 256 ||
        layerCount > static_cast<std::uint32_t>(d.tilesX * d.tilesZ * kMaxLayersPerTile)) {
        error = "navigation data has settings out of range";
        return std::nullopt;
    }
    for (std::uint32_t i = 0; i < layerCount; ++i) {
        std::uint32_t size = 0;
        std::vector<std::uint8_t> layer;
        if (!r.U32(size) || !r.Bytes(size, layer)) {
            error = "navigation data is truncated in tile layer " + std::to_string(i);
            return std::nullopt;
        }
        dtTileCacheLayerHeader h;
        if (layer.size() < sizeof(h)) {
            error = "navigation data has a broken tile layer " + std::to_string(i);
            return std::nullopt;
        }
        std::memcpy(&h, layer.data(), sizeof(h));
        const size_t headerSize = (sizeof(dtTileCacheLayerHeader) + 3) & ~size_t(3);
        const size_t grid = static_cast<size_t>(h.width) * h.height;
        if (h.magic != DT_TILECACHE_MAGIC || h.version != DT_TILECACHE_VERSION || h.tx < 0 ||
            h.ty < 0 || h.tx >= d.tilesX || h.ty >= d.tilesZ || h.tlayer < 0 ||
            h.tlayer >= kMaxLayersPerTile || h.width == 0 || h.height == 0 || h.minx > h.maxx ||
            h.miny > h.maxy || h.maxx >= h.width || h.maxy >= h.height ||
            layer.size() < headerSize ||
            RunLengthLayerCodec::UnpackedSize(layer.data() + headerSize,
                                              static_cast<int>(layer.size() - headerSize)) !=
                static_cast<int>(3 * grid)) {
            error = "navigation data has a broken tile layer " + std::to_string(i);
            return std::nullopt;
        }
        d.layers.push_back(std::move(layer));
    }
    if (!r.AtEnd()) {
        error = "navigation data has trailing bytes";
        return std::nullopt;
    }
    return d;
}

}  // namespace engine
