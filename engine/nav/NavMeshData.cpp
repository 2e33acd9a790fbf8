/*
 * Turns a NavMeshData into one block of bytes and back. Serialize writes the settings and the
 * length-prefixed layers through Writer, then Seal puts the header in front. Parse goes the other
 * way with Reader, from the outside in: header and checksum, then the settings, then one layer
 * after another. Each stage relies on the limits proved by the one before, so the order of the
 * checks matters, and the first failure ends the parse with its message.
 */
#include "engine/nav/NavMeshData.h"

#include <cmath>
#include <cstring>

#include <DetourTileCacheBuilder.h>

#include "engine/nav/TileCacheCodec.h"

namespace engine {

namespace {
// Seal stores this value and Parse recomputes it, so changing it makes stored levels fail to load.
// The multiplication wraps modulo 2^32 by design; empty input gives the starting constant.
std::uint32_t Checksum(const std::uint8_t* data, size_t size) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h;
}

// Grows `out` value by value, without padding. Integers go out lowest byte first whatever the
// host's byte order, so 0x0102 becomes 02 01 00 00.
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

// Reads back what Writer wrote, from memory it does not own. `pos_` never passes `size_`, so
// `size_ - pos_` cannot wrap; a read that finds too few bytes returns false and leaves the
// position where it was.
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
        // A stored value above the int range comes out negative (0xffffffff gives -1) and then
        // falls below the lower limits in CheckSettings.
        v = static_cast<int>(u);
        return true;
    }
    bool F32(float& f) {
        std::uint32_t v;
        if (!U32(v)) return false;
        std::memcpy(&f, &v, 4);
        // NaN and infinity count as a failed read, although their four bytes are already consumed.
        return std::isfinite(f);
    }
    bool Bytes(size_t n, std::vector<std::uint8_t>& b) {
        // Compares with what is left instead of adding `n` to the position, which could overflow.
        // A huge length from the data thus fails before anything is allocated for it.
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

// Detour trusts these numbers: a cell of 1e-7 makes its tile queries loop for ever, and other
// absurd values divide by zero while tiles build. Bounds far beyond any level of ours.
struct Bound {
    const char* field;
    // Both limits are inclusive.
    double value, low, high;
};

// Describes the first value outside its limits, or returns an empty string when all fit. A tile
// size of 4 gives "navigation data has tile size 4.000000, outside 8.000000..200.000000". NaN
// needs the separate finite test, since it compares false with both limits.
std::string OutOfBounds(std::initializer_list<Bound> bounds) {
    for (const Bound& b : bounds)
        if (!std::isfinite(b.value) || b.value < b.low || b.value > b.high)
            return std::string("navigation data has ") + b.field + " " + std::to_string(b.value) +
                   ", outside " + std::to_string(b.low) + ".." + std::to_string(b.high);
    return "";
}

std::string CheckSettings(const NavMeshData& d, std::uint32_t layerCount) {
    const double world = 1e5;  // metres
    std::string e = OutOfBounds({
        {"origin x", d.origin.x, -world, world},
        {"origin y", d.origin.y, -world, world},
        {"origin z", d.origin.z, -world, world},
        {"cell size", d.cellSize, 0.01, 10},
        {"cell height", d.cellHeight, 0.01, 10},
        // The layer grids are addressed with bytes, so a tile and its border fit in 255 cells.
        {"tile size", static_cast<double>(d.tileSize), 8, 200},
        {"agent height", d.agentHeight, 0.01, 100},
        {"agent radius", d.agentRadius, 0, 100},
        {"agent max climb", d.agentMaxClimb, 0, 100},
        {"max simplification error", d.maxSimplificationError, 0, 10},
        {"tiles x", static_cast<double>(d.tilesX), 1, 256},
        {"tiles z", static_cast<double>(d.tilesZ), 1, 256},
    });
    // The next checks divide by the cell sizes, so these must have passed first. With the default
    // bake settings, 1.8 / 0.05 gives an agent height of 36 cells. The layer count is limited by
    // the grid: 3 by 2 tiles allow at most 96 layers.
    if (!e.empty()) return e;
    // In cells, as the tile cache counts them.
    e = OutOfBounds({
        {"agent height in cells", d.agentHeight / d.cellHeight, 0, 255},
        {"agent max climb in cells", d.agentMaxClimb / d.cellHeight, 0, 255},
        {"agent radius in cells", d.agentRadius / d.cellSize, 0, static_cast<double>(d.tileSize)},
        {"world width", static_cast<double>(d.TileWorldSize()) * d.tilesX, 0, world},
        {"world depth", static_cast<double>(d.TileWorldSize()) * d.tilesZ, 0, world},
        {"layer count", static_cast<double>(layerCount), 0,
         static_cast<double>(d.tilesX) * d.tilesZ * NavMeshData::kMaxLayersPerTile},
    });
    return e;
}

// A layer's bounds lie over its own tile (with a border), its heights inside its grid.
bool LayerFits(const dtTileCacheLayerHeader& h, const NavMeshData& d) {
    const float tile = d.TileWorldSize();
    // With 48 cells of 0.1 a tile is 4.8 wide and the margin 5.8. For tx = 2 and an origin at 0
    // the tile starts at 9.6, so bmin x may lie from 3.8 to 15.4.
    const float margin = tile + 1;
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(h.bmin[i]) || !std::isfinite(h.bmax[i]) || h.bmin[i] > h.bmax[i])
            return false;
    // The layer's `ty` counts tiles along world z; y is height.
    const float x0 = d.origin.x + h.tx * tile, z0 = d.origin.z + h.ty * tile;
    return std::abs(h.bmin[0] - x0) <= margin && std::abs(h.bmin[2] - z0) <= margin &&
           h.bmax[0] - h.bmin[0] <= tile + 2 * margin &&
           h.bmax[2] - h.bmin[2] <= tile + 2 * margin && std::abs(h.bmin[1] - d.origin.y) <= 1e4f &&
           h.bmax[1] - h.bmin[1] <= 1e4f && h.hmin <= h.hmax;
}
// Detour builds a tile from a layer's cells trusting that they agree with each other: it walks
// region outlines along the connections and reads the neighbour a connection names without a
// bounds check. A connection that leaves the grid reads outside it; one that goes only one way
// sends the outline walk round a loop that never comes back, and a walk that ends with no
// corner divides by zero. The baker's layers have neither, so a layer with one is broken.
std::string CheckLayerGrid(const dtTileCacheLayerHeader& h, const std::vector<std::uint8_t>& layer,
                           size_t headerSize) {
    const int w = h.width, ht = h.height;
    const size_t cells = static_cast<size_t>(w) * ht;
    // Three planes of `cells` bytes follow each other: heights, areas, connections.
    std::vector<std::uint8_t> grid(3 * cells);
    RunLengthLayerCodec codec;
    int unpacked = 0;
    if (dtStatusFailed(codec.decompress(layer.data() + headerSize,
                                        static_cast<int>(layer.size() - headerSize), grid.data(),
                                        static_cast<int>(grid.size()), &unpacked)) ||
        unpacked != static_cast<int>(grid.size()))
        return "its cells do not unpack";
    const std::uint8_t* areas = grid.data() + cells;
    const std::uint8_t* cons = grid.data() + 2 * cells;
    // Opposite directions are two apart, so (dir + 2) & 3 turns 0 into 2 and 3 into 1.
    static constexpr int kDx[4] = {-1, 0, 1, 0}, kDy[4] = {0, 1, 0, -1};
    for (int y = 0; y < ht; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t a = static_cast<size_t>(x) + static_cast<size_t>(y) * w;
            if (areas[a] == DT_TILECACHE_NULL_AREA) continue;
            for (int dir = 0; dir < 4; ++dir) {
                // Only the low four bits of a connection byte are looked at, one for each
                // direction.
                const bool joined = (cons[a] & (1 << dir)) != 0;
                const int nx = x + kDx[dir], ny = y + kDy[dir];
                const std::string where = "cell " + std::to_string(x) + "," + std::to_string(y) +
                                          " direction " + std::to_string(dir);
                if (nx < 0 || ny < 0 || nx >= w || ny >= ht) {
                    if (joined) return "a connection leaves the grid at " + where;
                    continue;
                }
                const size_t b = static_cast<size_t>(nx) + static_cast<size_t>(ny) * w;
                if (areas[b] == DT_TILECACHE_NULL_AREA) continue;
                const bool back = (cons[b] & (1 << ((dir + 2) & 3))) != 0;
                // Catches a missing bit on either side. If cell 3,2 has bit 2 set but cell 4,2
                // lacks bit 0, the error names cell 3,2 direction 2; with the two swapped it names
                // the same place.
                if (joined != back) return "a connection goes only one way at " + where;
            }
        }
    }
    return "";
}
}  // namespace

// The order of these writes is the format: Parse reads the same sequence, so a change here needs
// the same change there and a new kVersion. The fixed part is 13 values, 52 bytes.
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
        // Packed layers differ in length, so each carries its own size for Parse to find the next
        // one.
        body.U32(static_cast<std::uint32_t>(layer.size()));
        body.Bytes(layer);
    }
    return Seal(body.out);
}

std::vector<std::uint8_t> NavMeshData::Seal(const std::vector<std::uint8_t>& payload) {
    Writer all;
    // These four values make up the kHeaderSize bytes that Parse skips. The checksum covers the
    // payload only.
    all.U32(kMagic);
    all.U32(kVersion);
    all.U32(static_cast<std::uint32_t>(payload.size()));
    all.U32(Checksum(payload.data(), payload.size()));
    all.Bytes(payload);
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
    // A failed read leaves `version` at 0, so input that ends inside this field is reported as
    // version 0.
    if (!head.U32(version) || version != kVersion) {
        error = "navigation data of version " + std::to_string(version) + ", expected " +
                std::to_string(kVersion) + " (bake the level again)";
        return std::nullopt;
    }
    // The subtraction is reached only after all four header reads succeeded, so there are at least
    // 16 bytes and it cannot wrap. Input longer than announced is refused here too.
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
    // Has to come before the loop: it limits `layerCount`, and LayerFits computes with the tile
    // size and origin.
    if (std::string bad = CheckSettings(d, layerCount); !bad.empty()) {
        error = bad;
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
        // The cells start at the header size rounded up to a multiple of 4, so 54 would become 56.
        const size_t headerSize = (sizeof(dtTileCacheLayerHeader) + 3) & ~size_t(3);
        const size_t grid = static_cast<size_t>(h.width) * h.height;
        // The order of these tests matters. The tile indices are checked before LayerFits uses
        // them, and the layer's length before `headerSize` is subtracted from it. A 50 by 50 grid
        // must unpack to 7500 bytes; malformed runs give -1, which never matches because the grid
        // is not empty.
        if (h.magic != DT_TILECACHE_MAGIC || h.version != DT_TILECACHE_VERSION || h.tx < 0 ||
            h.ty < 0 || h.tx >= d.tilesX || h.ty >= d.tilesZ || h.tlayer < 0 ||
            h.tlayer >= kMaxLayersPerTile || h.width == 0 || h.height == 0 || h.minx > h.maxx ||
            h.miny > h.maxy || h.maxx >= h.width || h.maxy >= h.height || !LayerFits(h, d) ||
            layer.size() < headerSize ||
            RunLengthLayerCodec::UnpackedSize(layer.data() + headerSize,
                                              static_cast<int>(layer.size() - headerSize)) !=
                static_cast<int>(3 * grid)) {
            error = "navigation data has a broken tile layer " + std::to_string(i);
            return std::nullopt;
        }
        // Unpacks the whole layer, so it runs last, once the grid is known to have cells and the
        // runs to have the right total.
        if (std::string bad = CheckLayerGrid(h, layer, headerSize); !bad.empty()) {
            error =
                "navigation data has a broken tile layer " + std::to_string(i) + " (" + bad + ")";
            return std::nullopt;
        }
        d.layers.push_back(std::move(layer));
    }
    // The header's length check cannot see this case: a payload holding more than its layer count
    // announces still has a matching length and checksum.
    if (!r.AtEnd()) {
        error = "navigation data has trailing bytes";
        return std::nullopt;
    }
    return d;
}

}  // namespace engine
