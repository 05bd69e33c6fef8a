// One Bully NiPixelData block into a texture: DXT blocks are copied as they
// are; palette, 24-bit and 32-bit images become 32-bit pixels (blue, green,
// red, alpha), with the byte size of every mip level.
//
// A NiPixelData block opens with its pixel format: the format code, 55 bytes
// of channel description (the palette reference follows it), the level
// count, the bytes per pixel, the mip table, the pixel byte count, the face
// count and then the pixel bytes of all levels.
#include "formats/bully/NifInStream.h"
#include "texture/PixelFormat.h"
#include "texture/RasterTexture.h"

namespace {

// The palette entries an 8-bit index can reach.
constexpr unsigned paletteLimit = 256;

// A read that the selected block cannot hold fails as the block's own read
// would, but before anything is allocated for it.
void requireInBlock(NifInStream& in, uint64_t bytes)
{
    if (bytes > in.remaining())
        throw RsString("going outside of buffer, unable to copy %u bytes from %u bytes position %u", 64,
                       bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned>(bytes), in.size(), in.tell());
}

[[noreturn]] void throwLevelOutside(unsigned level)
{
    throw RsString("mip level %u lies outside the pixel data", 64, level);
}

// Uncompressed levels lie back to back from the start of the pixel data, each
// width x height pixels. Returns the pixel count of all levels and sets the
// level sizes of the 32-bit output.
unsigned uncompressedLevels(const DataArray<NifTexture::NiMipmap>& table, unsigned pixelBytes, unsigned bytesPerPixel,
                            DataArray<unsigned int>& mipSizes)
{
    uint64_t available = pixelBytes / bytesPerPixel;
    uint64_t pixels = 0;
    for (unsigned i = 0; i < table.count; ++i) {
        const uint64_t levelPixels = uint64_t(table.data[i].width) * table.data[i].height;
        if (levelPixels > available - pixels)
            throwLevelOutside(i);
        pixels += levelPixels;
        if (pixels * 4 > containerByteLimit)
            throwAllocationFailure(static_cast<unsigned>(pixels));
        mipSizes.data[i] =
            static_cast<unsigned>(levelBytes(PixelFormat::a8r8g8b8, table.data[i].width, table.data[i].height));
    }
    return static_cast<unsigned>(pixels);
}

// Stored red, green, blue (and alpha) into blue, green, red, alpha.
void convertRgb(uint8_t* out, const uint8_t* in, unsigned pixels)
{
    for (unsigned i = 0; i < pixels; ++i, out += 4, in += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = 255;
    }
}

// The NiPalette block after its alpha flag: an entry count, then that many
// entries of red, green, blue and alpha. Bully writes 256 entries; 16-entry
// palettes exist in other Gamebryo files. Fills the texture's raster with one
// palette entry per index and decides its alpha.
void expandPalette(NifInStream& in, const IndexRaster& indices, NifTexture& texture)
{
    in.moveBy(1); // the palette's alpha flag: the entries themselves decide
    unsigned entries = in.readUInt32();
    if (entries > paletteLimit)
        throw RsString("palette with %u entries: 8-bit indices reach only %u", 64, entries, paletteLimit);
    requireInBlock(in, uint64_t(entries) * 4);
    PixelRaster stored(entries);
    stored.readContent(in);

    // The entries the image uses are 0 up to its highest index.
    const unsigned highest = indices.highest();
    if (indices.count != 0 && highest >= entries)
        throw RsString("palette index %u used, but the palette has only %u entries", 64, highest, entries);
    texture.hasAlpha = 0;
    for (unsigned i = 0; i <= highest && i < entries; ++i)
        if (stored.data[i].alpha != 255) {
            texture.hasAlpha = 1;
            break;
        }

    // The expansion works on full 8-bit palettes; entries past the stored
    // ones are never indexed.
    PixelRaster palette(paletteLimit);
    std::memset(palette.data, 0, paletteLimit * sizeof(RsPixel));
    if (entries != 0)
        std::memcpy(palette.data, stored.data, entries * sizeof(RsPixel));
    texture.raster.expandIndexed(indices, palette);
    texture.sourceDepth = 8;
}

} // namespace

void NifTexture::readPixelData(NifInStream& in, unsigned block, const RsString& textureName)
{
    in.selectBlock(block);
    // Textures may share a NiPixelData block: each reads it from its start.
    in.moveTo(0);
    const std::optional<NifPixelLayout> layout = nifPixelLayout(in.readUInt32());
    if (!layout)
        throw RsString("usuported pixel format");
    const NifPixelLayout& kind = *layout;
    dxtVersion = kind.dxtVersion;
    name = textureName;

    unsigned paletteBlock = 0;
    if (kind.indexed) {
        in.moveBy(55);
        paletteBlock = in.readUInt32();
    } else {
        in.moveBy(59);
    }

    unsigned levelCount = in.readUInt32();
    in.moveBy(4); // bytes per pixel: the format code says it
    requireInBlock(in, uint64_t(levelCount) * sizeof(NiMipmap));
    DataArray<NiMipmap> table(levelCount);
    table.readContent(in.littleEndian ? static_cast<RsInStream&>(in) : in.swap32);
    mipSizes.resize(levelCount);
    const NiMipmap& top = table.at(0);
    // A TXD counts levels in one byte and keeps each side in 16 bits; more
    // would come out cut short.
    if (levelCount > 255)
        throw RsString("the texture %s has %u mip levels: a TXD holds at most 255", 96, textureName.c_str(),
                       levelCount);
    if (top.width > 0xFFFF || top.height > 0xFFFF)
        throw RsString("the texture %s is %u x %u pixels: a TXD holds sides of at most 65535", 96,
                       textureName.c_str(), top.width, top.height);
    width = static_cast<uint16_t>(top.width);
    height = static_cast<uint16_t>(top.height);

    unsigned pixelBytes = in.readUInt32();
    in.moveBy(4); // face count
    requireInBlock(in, pixelBytes);

    if (dxtVersion != 0) {
        hasAlpha = hasAlphaOf(*pixelFormatOf(dxtVersion, false)) ? 1 : 0;
        // A level runs from its offset to the next level's offset, the last to
        // the end of the pixel data. A lone level is the whole pixel data.
        unsigned start = levelCount == 1 ? 0 : table.data[0].offset;
        for (unsigned i = 0; i < levelCount; ++i) {
            unsigned begin = levelCount == 1 ? 0 : table.data[i].offset;
            unsigned end = i + 1 < levelCount ? table.data[i + 1].offset : pixelBytes;
            if (begin > pixelBytes || begin > end)
                throwLevelOutside(i);
            mipSizes.data[i] = end - begin;
        }
        in.moveBy(start);
        raster.resize(pixelBytes - start);
        raster.readContent(in);
        return;
    }

    unsigned pixels = uncompressedLevels(table, pixelBytes, kind.bytesPerPixel, mipSizes);
    if (kind.indexed) {
        IndexRaster indices(pixels);
        indices.readContent(in);
        in.selectBlock(paletteBlock);
        in.moveTo(0); // a shared palette is read from its start each time
        expandPalette(in, indices, *this);
        return;
    }
    raster.resize(pixels * 4);
    if (kind.bytesPerPixel == 4) {
        raster.readContent(in);
        hasAlpha = exchangeRedAndBlue(raster.bytes(), pixels) ? 1 : 0;
    } else {
        DataArray<uint8_t> stored(pixels * 3);
        stored.readContent(in);
        convertRgb(raster.bytes(), stored.data, pixels);
        hasAlpha = 0;
    }
}
