// Manhunt 2 texture records. The pixel block is a DDS file: a 128-byte header
// whose pixel format code names the DXT version, then the levels, largest
// first. The record gives no level sizes, only the smallest one; the chain is
// rebuilt the way DXT levels shrink.
#include "formats/manhunt2/Mh2TextureRecord.h"

#include <algorithm>

#include "texture/DdsImage.h"
#include "texture/PixelFormat.h"

Mh2TextureRecord::Mh2TextureRecord(const uint8_t* bytes)
    : nextOffset(loadLE32(bytes)), width(loadLE32(bytes + 72)), height(loadLE32(bytes + 76)),
      bitsPerPixel(loadLE32(bytes + 80)), minLevelSize(loadLE32(bytes + 88)), levelCount(bytes[92]),
      pixelDataOffset(loadLE32(bytes + 96)), pixelDataSize(loadLE32(bytes + 104))
{
    std::memcpy(name, bytes + 8, 64);
    name[64] = 0;
}

namespace {

// A TXD keeps each side in 16 bits; a larger side would come out cut short.
void requireTxdSides(const Mh2TextureRecord& record)
{
    if (record.width > 0xFFFF || record.height > 0xFFFF)
        throw RsString("the texture %s is %u x %u pixels: a TXD holds sides of at most 65535", 96, record.name,
                       record.width, record.height);
}

} // namespace

void readMh2Texture(Mh2Texture& texture, RsInStream& in, const Mh2TextureRecord& record)
{
    texture.name = record.name;
    texture.width = static_cast<uint16_t>(record.width);
    texture.height = static_cast<uint16_t>(record.height);

    in.moveTo(record.pixelDataOffset);
    requireAvailable(in, record.pixelDataSize);
    texture.raster.resize(record.pixelDataSize);
    texture.raster.readContent(in);

    if (record.bitsPerPixel == 32) {
        requireTxdSides(record);
        // 32-bit pixels: one level, whatever the record says. Without alpha
        // unless the DDS header declares it (Korvel's import writes an alpha
        // mask for pixels that use it).
        texture.dxtVersion = 0;
        texture.hasAlpha = texture.raster.count >= ddsHeaderSize &&
                                   std::memcmp(texture.raster.bytes(), "DDS ", 4) == 0 &&
                                   ddsDeclaresAlpha(texture.raster.bytes())
                               ? 1
                               : 0;
        texture.mipSizes.resize(1);
        // Counted in 64 bits: 32768 x 32768 pixels of 4 bytes wrap to 0 in 32.
        const uint64_t size = levelBytes(PixelFormat::x8r8g8b8, texture.width, texture.height);
        // The writer copies the level out of the raster after the DDS header
        // and would fail there with these words; failing now also catches a
        // level too large to describe.
        const unsigned rasterSize = texture.raster.count;
        if (rasterSize >= ddsHeaderSize && size > rasterSize - ddsHeaderSize)
            throw RsString("going outside of buffer, unable to copy %u bytes from %u bytes position %u", 64,
                           size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned>(size), rasterSize, ddsHeaderSize);
        texture.mipSizes.data[0] = static_cast<unsigned>(size);
        return;
    }

    uint8_t header[ddsHeaderSize];
    texture.raster.read(header, ddsHeaderSize);
    // DXT1 to DXT5 are the DXT formats; any other code, DXT followed by some
    // other character included, names none, and the texture goes out as
    // 32-bit pixels without alpha.
    const PixelFormat format = pixelFormatFromDdsFourCC(header + ddsFourCCOffset).value_or(PixelFormat::x8r8g8b8);
    texture.dxtVersion = dxtVersionOf(format);
    // DXT1 holds alpha when the header says so (the alpha-pixels flag).
    texture.hasAlpha = hasAlphaOf(format) || (format == PixelFormat::dxt1 && ddsDeclaresAlpha(header)) ? 1 : 0;

    const unsigned width = texture.width;
    const unsigned height = texture.height;
    // The aspect ratio below divides by the smaller side.
    if (width == 0 || height == 0)
        throw RsString("the texture %s has no pixels: its size is %u x %u", 96, record.name, width, height);
    requireTxdSides(record);

    // Levels shrink to a quarter while larger than `ratio` blocks: then the
    // shorter side has reached one block and each further level halves. No
    // level is smaller than one block.
    // In 64 bits, where sides of at most 65535 and any bit count fit; a level
    // larger than the pixel data fails at once.
    const uint64_t dataSize = record.pixelDataSize - ddsHeaderSize;
    uint64_t size = uint64_t(std::max(width, 4u)) * std::max(height, 4u) * record.bitsPerPixel / 8;
    const unsigned ratio = width == height ? 1 : std::max(width, height) / std::min(width, height);
    const uint64_t threshold = uint64_t(ratio) * record.minLevelSize;
    unsigned divisor = 4;
    uint64_t total = 0;
    texture.mipSizes.resize(record.levelCount);
    for (unsigned i = 0; i < record.levelCount; ++i) {
        const uint64_t s = std::max<uint64_t>(size, record.minLevelSize);
        if (s > dataSize)
            throw RsString("calculating mipmaps failed");
        texture.mipSizes.data[i] = static_cast<unsigned>(s);
        total += s;
        if (s <= threshold)
            divisor = 2;
        if (record.minLevelSize < s)
            size = s / divisor;
    }
    if (total != dataSize)
        throw RsString("calculating mipmaps failed");
}
