#pragma once

// How tile layers are packed and how rebuilt tiles get their polygon flags; shared by the baker
// (which packs) and the navigation world (which unpacks and rebuilds).

#include <cstring>

#include <DetourNavMeshBuilder.h>
#include <DetourStatus.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

namespace engine {

// Layers are packed as runs of (count 1..255, byte): heights, areas and connections of a
// level's floor repeat over long stretches, so this shrinks a layer several times over, and the
// format leaves nothing to trust but the counts (checked when the bytes are parsed).
class RunLengthLayerCodec : public dtTileCacheCompressor {
public:
    int maxCompressedSize(const int bufferSize) override { return 2 * bufferSize; }
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxCompressedSize, int* compressedSize) override {
        int out = 0;
        for (int i = 0; i < bufferSize;) {
            int run = 1;
            while (i + run < bufferSize && run < 255 && buffer[i + run] == buffer[i]) ++run;
            if (out + 2 > maxCompressedSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
            compressed[out++] = static_cast<unsigned char>(run);
            compressed[out++] = buffer[i];
            i += run;
        }
        *compressedSize = out;
        return DT_SUCCESS;
    }
    dtStatus decompress(const unsigned char* compressed, const int compressedSize,
                        unsigned char* buffer, const int maxBufferSize, int* bufferSize) override {
        const int length = UnpackedSize(compressed, compressedSize);
        if (length < 0 || length > maxBufferSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        int out = 0;
        for (int i = 0; i < compressedSize; i += 2) {
            std::memset(buffer + out, compressed[i + 1], compressed[i]);
            out += compressed[i];
        }
        *bufferSize = out;
        return DT_SUCCESS;
    }
    // Bytes the runs unpack to; -1 when they are not well-formed runs.
    static int UnpackedSize(const unsigned char* compressed, int compressedSize) {
        if (compressedSize < 0 || compressedSize % 2 != 0) return -1;
        int total = 0;
        for (int i = 0; i < compressedSize; i += 2) {
            if (compressed[i] == 0) return -1;
            total += compressed[i];
        }
        return total;
    }
};

// Polygon flags of a rebuilt tile. The query filters include flag kWalkable; polygons with no
// flags would be invisible to every query.
class NavPolyFlags : public dtTileCacheMeshProcess {
public:
    static constexpr unsigned short kWalkable = 1;
    void process(dtNavMeshCreateParams* params, unsigned char* polyAreas,
                 unsigned short* polyFlags) override {
        for (int i = 0; i < params->polyCount; ++i)
            polyFlags[i] = polyAreas[i] != DT_TILECACHE_NULL_AREA ? kWalkable : 0;
    }
};

}  // namespace engine
