// One texture as a Direct3D 9 texture native chunk: a struct with an 88-byte
// texture header and every mip level, then an empty extension chunk.
#pragma once

#include "rw/RwChunk.h"
#include "texture/PixelFormat.h"
#include "texture/RasterTexture.h"

class RwTextureNativeSection : public RsTexture, public RwExtendableContainerSection<rwTextureNativeChunk> {
public:
    // The mip levels, level 0 first, each written as a byte count and bytes.
    // Levels read from a TXD file are the dictionary's own elements. The
    // levels of a texture being written stay in its raster and are written
    // from there: copying every level first would double the memory traffic
    // of a conversion for nothing.
    class MapDictionary : public ContainerList<TexRasterStream> {
    public:
        // Consecutive slices of `raster` from its current position, one level
        // per entry of `sizes`, left where they are: the raster must keep its
        // storage while the levels are used. Fails as reading them would when
        // the raster holds fewer bytes.
        void fillLevels(BufferStream& raster, const DataArray<unsigned int>& sizes);
        // Drops the slices too: the levels are then the elements.
        void resize(unsigned n) override;

        unsigned levelCount() const { return slices.count != 0 ? slices.count : count; }
        // The bytes of all levels together.
        uint64_t byteCount() const
        {
            uint64_t total = 0;
            forEachLevel([&](const uint8_t*, unsigned size) { total += size; });
            return total;
        }
        // Calls visit(bytes, size) for every level, level 0 first.
        template <class Visit>
        void forEachLevel(Visit visit) const
        {
            if (slices.count != 0) {
                for (const Slice& slice : slices)
                    visit(slice.bytes, slice.size);
            } else {
                for (const TexRasterStream& level : *this)
                    visit(level.bytes(), level.count);
            }
        }

    private:
        struct Slice {
            const uint8_t* bytes;
            unsigned size;
        };
        ClonableContainer<Slice> slices;
    };

    RwTextureNativeSection() = default;
    RwTextureNativeSection(const RwTextureNativeSection&) = default;
    RwTextureNativeSection& operator=(const RwTextureNativeSection&) = default;

    unsigned structSize() override;
    void writeStruct(RsOutStream& out) override;
    void readData(RsInStream& in, unsigned end) override;

    // The format of this texture's levels; fails for a DXT version that
    // names none.
    PixelFormat pixelFormat() const;

    uint32_t filterFlags = 0x1106;
    MapDictionary levels;
};

// The 88-byte header as it lies in the struct chunk.
constexpr unsigned textureNativeHeaderSize = 88;
