#pragma once

// How tile layers are packed and how rebuilt tiles get their polygon flags; shared by the baker
// (which packs) and the navigation world (which unpacks and rebuilds).

#include <cstring>

#include <DetourNavMeshBuilder.h>
#include <DetourStatus.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

namespace engine {

// Layers are stored unpacked: a level's layers are small next to its meshes and textures, and
// a plain copy leaves nothing to validate but the length (checked when the bytes are parsed).
class RawLayerCodec : public dtTileCacheCompressor {
public:
    int maxCompressedSize(const int bufferSize) override { return bufferSize; }
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxCompressedSize, int* compressedSize) override {
        if (bufferSize > maxCompressedSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(compressed, buffer, bufferSize);
        *compressedSize = bufferSize;
        return DT_SUCCESS;
    }
    dtStatus decompress(const unsigned char* compressed, const int compressedSize,
                        unsigned char* buffer, const int maxBufferSize, int* bufferSize) override {
        if (compressedSize < 0 || compressedSize > maxBufferSize)
            return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(buffer, compressed, compressedSize);
        *bufferSize = compressedSize;
        return DT_SUCCESS;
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
