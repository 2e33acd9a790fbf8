// libFuzzer target: feeds every input through the game's real loader (see FuzzSupport.h).
//
// Inputs are a navigation payload without its sealed header (the target seals them again). A
// blind byte mutation of a tile layer almost never survives the run-length packing and the
// layer checks, so the mutator here is aware of the structure: it unpacks one layer's cells,
// changes cell fields (connections, areas, heights) or header fields as a broken bake or a
// tampered file would, and packs the layer again, so the mutated cells reach the tile builder.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "engine/nav/NavMeshData.h"
#include "engine/nav/TileCacheCodec.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" size_t LLVMFuzzerMutate(std::uint8_t* data, size_t size, size_t maxSize);

namespace {
constexpr size_t kSettingsSize = 12 * 4;
constexpr size_t kLayerHeaderSize = (sizeof(dtTileCacheLayerHeader) + 3) & ~size_t(3);

std::uint32_t ReadU32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void WriteU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The payload split into its settings and its layers, nothing checked beyond the lengths.
struct Payload {
    std::vector<std::uint8_t> settings;
    std::vector<std::vector<std::uint8_t>> layers;

    bool Decode(const std::uint8_t* data, size_t size) {
        if (size < kSettingsSize + 4) return false;
        settings.assign(data, data + kSettingsSize);
        const std::uint32_t count = ReadU32(data + kSettingsSize);
        size_t pos = kSettingsSize + 4;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (size - pos < 4) return false;
            const std::uint32_t n = ReadU32(data + pos);
            pos += 4;
            if (size - pos < n) return false;
            layers.emplace_back(data + pos, data + pos + n);
            pos += n;
        }
        return pos == size;
    }
    std::vector<std::uint8_t> Encode() const {
        std::vector<std::uint8_t> out = settings;
        WriteU32(out, static_cast<std::uint32_t>(layers.size()));
        for (const auto& l : layers) {
            WriteU32(out, static_cast<std::uint32_t>(l.size()));
            out.insert(out.end(), l.begin(), l.end());
        }
        return out;
    }
};

// Changes one to four fields of the layer's cells or header; false when the layer does not
// unpack.
bool MutateLayer(std::vector<std::uint8_t>& layer, std::minstd_rand& rng) {
    if (layer.size() < kLayerHeaderSize) return false;
    dtTileCacheLayerHeader h;
    std::memcpy(&h, layer.data(), sizeof h);
    const int w = h.width, ht = h.height, cells = w * ht;
    if (cells == 0) return false;
    std::vector<std::uint8_t> grid(3 * static_cast<size_t>(cells));
    engine::RunLengthLayerCodec codec;
    int unpacked = 0;
    if (dtStatusFailed(codec.decompress(layer.data() + kLayerHeaderSize,
                                        static_cast<int>(layer.size() - kLayerHeaderSize),
                                        grid.data(), static_cast<int>(grid.size()), &unpacked)) ||
        unpacked != static_cast<int>(grid.size()))
        return false;
    std::uint8_t* heights = grid.data();
    std::uint8_t* areas = heights + cells;
    std::uint8_t* cons = areas + cells;
    auto cell = [&] { return static_cast<int>(rng() % cells); };
    const int changes = 1 + static_cast<int>(rng() % 4);
    for (int c = 0; c < changes; ++c) {
        const int i = cell();
        switch (rng() % 12) {
            case 0:
                cons[i] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
                break;
            case 1: {  // both sides of a connection, so the layer stays consistent
                const int dir = static_cast<int>(rng() % 4);
                static constexpr int kDx[4] = {-1, 0, 1, 0}, kDy[4] = {0, 1, 0, -1};
                const int x = i % w + kDx[dir], y = i / w + kDy[dir];
                cons[i] ^= static_cast<std::uint8_t>(1u << dir);
                if (x >= 0 && y >= 0 && x < w && y < ht)
                    cons[x + y * w] ^= static_cast<std::uint8_t>(1u << ((dir + 2) & 3));
                break;
            }
            case 2:
                cons[i] = static_cast<std::uint8_t>(rng());
                break;
            case 3:
                areas[i] = static_cast<std::uint8_t>(rng() % 3 == 0 ? 0 : rng());
                break;
            case 4:
                heights[i] = static_cast<std::uint8_t>(rng());
                break;
            case 5:
                heights[i] = static_cast<std::uint8_t>(heights[i] + (rng() % 2 ? 1 : -1) * 8);
                break;
            case 6: {  // a block of cells cut off: unwalkable with no connections
                const int x0 = i % w, y0 = i / w, bw = 1 + static_cast<int>(rng() % 6);
                for (int y = y0; y < std::min(ht, y0 + bw); ++y)
                    for (int x = x0; x < std::min(w, x0 + bw); ++x) areas[x + y * w] = 0;
                break;
            }
            case 7: {  // the used bounds of the grid
                std::uint8_t* fields[] = {&h.minx, &h.maxx, &h.miny, &h.maxy};
                *fields[rng() % 4] = static_cast<std::uint8_t>(rng() % (std::max(w, ht) + 1));
                break;
            }
            case 8: {  // a border cell connected out of the grid
                const int dir = static_cast<int>(rng() % 4);
                const int x = dir == 0 ? 0 : dir == 2 ? w - 1 : static_cast<int>(rng() % w);
                const int y = dir == 3 ? 0 : dir == 1 ? ht - 1 : static_cast<int>(rng() % ht);
                cons[x + y * w] |= static_cast<std::uint8_t>(1u << dir);
                break;
            }
            case 10: {  // a corner cell connected out of the grid on both of its outer sides
                const bool right = rng() % 2, top = rng() % 2;
                const int x = right ? w - 1 : 0, y = top ? ht - 1 : 0;
                cons[x + y * w] |=
                    static_cast<std::uint8_t>((1u << (right ? 2 : 0)) | (1u << (top ? 1 : 3)));
                break;
            }
            case 9: {  // the first walkable cell of the grid loses its connection to one side
                int first = 0;
                while (first < cells - 1 && areas[first] == 0) ++first;
                cons[first] &= static_cast<std::uint8_t>(~(1u << (rng() % 4)));
                break;
            }
            default: {
                std::uint16_t* fields[] = {&h.hmin, &h.hmax};
                *fields[rng() % 2] = static_cast<std::uint16_t>(rng() % 512);
                break;
            }
        }
    }
    std::vector<std::uint8_t> packed(2 * grid.size());
    int packedSize = 0;
    if (dtStatusFailed(codec.compress(grid.data(), static_cast<int>(grid.size()), packed.data(),
                                      static_cast<int>(packed.size()), &packedSize)))
        return false;
    layer.resize(kLayerHeaderSize);
    std::memcpy(layer.data(), &h, sizeof h);
    layer.insert(layer.end(), packed.begin(), packed.begin() + packedSize);
    return true;
}
}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(std::uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
    std::minstd_rand rng(seed);
    Payload p;
    if (rng() % 8 != 0 && p.Decode(data, size) && !p.layers.empty() &&
        MutateLayer(p.layers[rng() % p.layers.size()], rng)) {
        const std::vector<std::uint8_t> out = p.Encode();
        if (out.size() <= maxSize) {
            std::memcpy(data, out.data(), out.size());
            return out.size();
        }
    }
    return LLVMFuzzerMutate(data, size, maxSize);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::StartRuntime();
    fuzz::FeedNavMesh(data, size);
    return 0;
}
