// One texture as a texture native chunk: a struct with the platform's
// texture header and every mip level, then an extension chunk. Textures made
// here are written as Direct3D 9 natives with an empty extension; natives read
// from a file (Direct3D 8 and 9, and through their readers PS2 and Xbox) keep
// how they were stored, so that one written back keeps its platform, raster
// format, palette, version stamps and extension bytes.
#pragma once

#include <vector>

#include "rw/RwChunk.h"
#include "rw/native/NativeRead.h"
#include "texture/PixelFormat.h"
#include "texture/RasterTexture.h"

// The platform ids that open a native's struct, beside PS2's and Xbox's
// (rw/native/NativeRead.h).
constexpr uint32_t rwPlatformD3d8 = 8;
constexpr uint32_t rwPlatformD3d9 = 9;
// "Direct3D 8", "Direct3D 9", "PS2", "Xbox"; nullptr for any other id.
const char* rwPlatformName(uint32_t platform);

// How a native was stored, beyond what the texture model holds. A texture
// made here has the defaults: a Direct3D 9 native of the stamp this system
// writes, fields from its pixel format, an empty extension.
struct RwNativeLayout {
    uint32_t platform = rwPlatformD3d9;
    // The stamps of the native chunk, its struct and its extension: chunks
    // grafted from other tools carry stamps of their own.
    uint32_t stamp = rwVersionStamp;
    uint32_t structStamp = rwVersionStamp;
    uint32_t extensionStamp = rwVersionStamp;
    // The extension chunk's payload (sky mipmap, anisotropy, unknown
    // plugins), byte for byte.
    std::vector<uint8_t> extension;
    bool stored = false;         // read from a file: the fields below hold what it stored
    PixelFormat storedFormat = PixelFormat::dxt1; // the format those fields name
    uint32_t rasterFormat = 0;   // with its flags
    uint32_t formatField = 0;    // offset 76: Direct3D 8 hasAlpha, Direct3D 9 Direct3D format
    uint8_t depth = 0;
    uint8_t rasterType = 4;
    uint8_t lastByte = 0;        // offset 87: Direct3D 8 DXT version, Direct3D 9 flags
    // 8 or 4 when the levels were stored as indices into a palette of
    // paletteEntries colours (then held here as 32-bit pixels); 0 otherwise.
    uint8_t paletteDepth = 0;
    uint16_t paletteEntries = 0;
    RsString mask;               // the mask (alpha) texture's name
    // Natives of PS2 and Xbox are read, not written.
    bool readOnly() const { return platform != rwPlatformD3d8 && platform != rwPlatformD3d9; }
};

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

    // The chunks carry the layout's stamps, and the extension its bytes.
    void writeSection(RsOutStream& out) override;
    void writeData(RsOutStream& out) override;
    unsigned structSize() override;
    unsigned childrenSize() override;
    void writeStruct(RsOutStream& out) override;
    void writeChildren(RsOutStream& out) override;
    // Reads a native of any platform Korvel knows, dispatching on its
    // platform id.
    void readData(RsInStream& in, unsigned end) override;

    // The format of this texture's levels; fails for a DXT version that
    // names none.
    PixelFormat pixelFormat() const;
    // Takes a native that a read-only platform's reader gave.
    void adopt(NativeRead& read);

    // Natives read from a file are written in their own layout, and so are
    // those made for Direct3D 8 or with a palette; the rest as the Direct3D 9
    // natives this system has always written.
    bool writtenAsD3dNative() const
    {
        return layout.stored || layout.platform != rwPlatformD3d9 || layout.paletteDepth != 0;
    }

    uint32_t filterFlags = 0x1106;
    MapDictionary levels;
    RwNativeLayout layout;
};

// The 88-byte header as it lies in the struct chunk.
constexpr unsigned textureNativeHeaderSize = 88;
