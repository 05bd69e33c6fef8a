// Writing and reading the Direct3D 9 texture native chunk.
#include "rw/TextureNative.h"

namespace {

constexpr uint32_t platformDirect3D9 = 9;
constexpr uint32_t rasterPalettes = 0x2000 | 0x4000; // PAL8, PAL4
constexpr uint8_t rasterTypeTexture = 4;
constexpr uint32_t rasterC1555 = 0x0100;

} // namespace

void RwTextureNativeSection::MapDictionary::fillLevels(BufferStream& raster, const DataArray<unsigned int>& sizes)
{
    ClonableContainer<Slice> taken(sizes.count);
    for (unsigned i = 0; i < sizes.count; ++i)
        taken.data[i] = Slice{raster.readInPlace(sizes.data[i]), sizes.data[i]};
    ContainerList<TexRasterStream>::resize(0);
    slices = taken;
}

void RwTextureNativeSection::MapDictionary::resize(unsigned n)
{
    slices.release();
    ContainerList<TexRasterStream>::resize(n);
}

PixelFormat RwTextureNativeSection::pixelFormat() const
{
    std::optional<PixelFormat> format = pixelFormatOf(*this);
    if (!format)
        throw RsString("texture %s has the unknown DXT version %u", 64, name.c_str(), static_cast<unsigned>(dxtVersion));
    return *format;
}

unsigned RwTextureNativeSection::structSize()
{
    unsigned total = textureNativeHeaderSize;
    levels.forEachLevel([&](const uint8_t*, unsigned size) { total += 4 + size; });
    return total;
}

void RwTextureNativeSection::writeStruct(RsOutStream& out)
{
    uint8_t header[textureNativeHeaderSize] = {};
    storeLE32(header + 0, platformDirect3D9);
    storeLE32(header + 4, filterFlags);
    // Name and mask form one 64-byte area; a long name runs into the mask.
    std::snprintf(reinterpret_cast<char*>(header + 8), 64, "%s", name.c_str());
    const PixelFormat format = pixelFormat();
    // DXT1 blocks may use their one bit of alpha. RenderWare marks a texture
    // that does with the raster format C1555 (0x0100) and the alpha flag, one
    // that doesn't with C565 (0x0200); readers and the games go by these, not
    // by the blocks.
    const bool cutOut = format == PixelFormat::dxt1 && hasAlpha;
    const uint32_t raster = cutOut ? rasterC1555 : rasterFormat(format);
    storeLE32(header + 72, raster + (levels.levelCount() > 1 ? rasterHasMipmaps : 0));
    storeLE32(header + 76, direct3DFormat(format));
    storeLE16(header + 80, width);
    storeLE16(header + 82, height);
    header[84] = static_cast<uint8_t>(isDxt(format) ? 16 : bitsPerPixel(format));
    header[85] = static_cast<uint8_t>(levels.levelCount());
    header[86] = rasterTypeTexture;
    // Flags: bit 3 marks compressed levels, bit 0 alpha.
    header[87] = isDxt(format) ? (8 | (hasAlphaOf(format) || cutOut ? 1 : 0)) : hasAlpha;
    out.write(header, textureNativeHeaderSize);
    levels.forEachLevel([&](const uint8_t* bytes, unsigned size) {
        out.writeUInt32(size);
        out.writeBlock(bytes, size);
    });
}

void RwTextureNativeSection::readData(RsInStream& in, unsigned end)
{
    // Messages name the texture native chunk, whose header lies just before.
    unsigned start = in.tell();
    unsigned position = start >= 12 ? start - 12 : 0;
    RwChunkHeader header = RwChunkHeader::read(in, end - start);
    if (header.type != rwStructChunk || header.size < textureNativeHeaderSize)
        throw RsString("malformed texture native at position %u: its struct holds no texture header", 80, position);
    unsigned structEnd = in.tell() + header.size;

    uint8_t fields[textureNativeHeaderSize];
    in.read(fields, textureNativeHeaderSize);
    if (loadLE32(fields) != platformDirect3D9)
        throw RsString("texture native at position %u is for platform %u, not Direct3D 9", 80, position,
                       loadLE32(fields));
    filterFlags = loadLE32(fields + 4);
    char nameArea[65];
    std::memcpy(nameArea, fields + 8, 64);
    nameArea[64] = 0;
    name = nameArea;
    uint32_t d3d = loadLE32(fields + 76);
    // Palettised natives (raster format PAL4 or PAL8) carry a palette before
    // their levels, whatever Direct3D format they name.
    if (loadLE32(fields + 72) & rasterPalettes)
        throw RsString("the texture %s (texture native at position %u) is palettised: only DXT and 32-bit textures "
                       "can be read",
                       128, name.c_str(), position);
    std::optional<PixelFormat> format = pixelFormatFromDirect3D(d3d);
    if (!format)
        throw RsString("the texture %s (texture native at position %u) has the unsupported Direct3D format %u", 128,
                       name.c_str(), position, d3d);
    setPixelFormat(*this, *format);
    width = loadLE16(fields + 80);
    height = loadLE16(fields + 82);
    unsigned levelCount = fields[85];
    // DXT natives keep their alpha in the flags byte, 32-bit ones in the
    // Direct3D format.
    if (isDxt(*format))
        hasAlpha = fields[87] & 1;

    // Each level is at least its 4-byte size.
    if (levelCount > (structEnd - in.tell()) / 4)
        throw RsString("texture native at position %u declares %u levels that its struct cannot hold", 80, position,
                       levelCount);
    levels.resize(levelCount);
    for (TexRasterStream& level : levels) {
        unsigned n = in.readUInt32();
        // The size field itself may already lie past the end of the struct.
        unsigned left = in.tell() <= structEnd ? structEnd - in.tell() : 0;
        if (n > left)
            throw RsString("texture native at position %u has a level of %u bytes, more than its struct holds", 96,
                           position, n);
        level.resize(n);
        level.readContent(in);
    }
    in.moveTo(structEnd);

    // The extension chunk that closes the texture native.
    unsigned extensionPosition = in.tell();
    RwChunkHeader extension = RwChunkHeader::read(in, end - extensionPosition);
    if (extension.type != rwExtensionChunk)
        throw RsString("malformed texture native: expected an extension chunk at position %u", 80, extensionPosition);
    in.moveBy(extension.size);
}
