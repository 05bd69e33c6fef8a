// One texture as a Direct3D 9 texture native chunk: a struct with an 88-byte
// texture header and every mip level, then an empty extension chunk.
#pragma once

#include "rw/RwChunk.h"
#include "texture/RasterTexture.h"

class RwTextureNativeSection : public RsTexture, public RwExtendableContainerSection<rwTextureNativeChunk> {
public:
    // The mip levels, level 0 first, each written as a byte count and bytes.
    class MapDictionary : public ContainerList<TexRasterStream> {
    public:
        // Consecutive slices of `in`, one level per entry of `sizes`.
        void fillLevels(RsInStream& in, const DataArray<unsigned int>& sizes);
    };

    RwTextureNativeSection() = default;
    RwTextureNativeSection(const RwTextureNativeSection&) = default;
    RwTextureNativeSection& operator=(const RwTextureNativeSection&) = default;

    unsigned structSize() override;
    void writeStruct(RsOutStream& out) override;
    void readData(RsInStream& in, unsigned end) override;

    // The Direct3D format code and raster format of this texture's header.
    uint32_t rasterFormat() const;
    uint32_t direct3DFormat() const;

    uint32_t filterFlags = 0x1106;
    MapDictionary levels;
};

// The 88-byte header as it lies in the struct chunk.
constexpr unsigned textureNativeHeaderSize = 88;
