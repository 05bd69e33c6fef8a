// One texture of a Stories dictionary: its raster record, then 32-bit pixels
// or palettised levels, all brought into 32-bit RsPixel form.
#include "texture/RasterTexture.h"

#include "formats/stories/TextureEntry.h"
#include "texture/ConsoleLayout.h"

namespace {

// Fields of the raster record's info word.
struct RasterInfo {
    explicit RasterInfo(uint32_t word)
        : width(static_cast<uint16_t>(1u << (word & 31))), height(static_cast<uint16_t>(1u << ((word >> 6) & 31))),
          depth((word >> 12) & 63), levels((word >> 20) & 15), swizzleMask(word >> 24)
    {
    }

    uint16_t width;  // sides are stored as log2; 2^16 and above do not fit and become 0
    uint16_t height;
    unsigned depth;  // 4 or 8: palettised; above 31: true colour
    unsigned levels; // mip levels of palettised rasters
    unsigned swizzleMask;
};

bool anyTranslucent(const RsPixel* pixels, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        if (pixels[i].alpha != 255)
            return true;
    return false;
}

// How many palette entries the indices use: the highest index plus one, or 1
// without indices. Never more than the palette holds, even when its size does
// not fit the index width and expanding will fail.
unsigned usedEntries(const IndexRaster& indices, const PixelRaster& palette)
{
    unsigned used = indices.highest() + 1;
    return used < palette.count ? used : palette.count;
}

} // namespace

void StoriesTexture::readTexture(RsInStream& in, const TextureEntry& entry)
{
    name = entry.name;
    in.moveTo(entry.rasterRecord);
    uint8_t record[8];
    in.read(record, sizeof record);
    uint32_t dataStart = loadLE32(record);
    RasterInfo info(loadLE32(record + 4));
    width = info.width;
    height = info.height;
    in.moveTo(dataStart);
    dxtVersion = 0;

    if (info.depth > 31) {
        // True colour, one level, red first, alpha at half scale.
        uint64_t pixels = static_cast<uint64_t>(width) * height;
        requireAvailable(in, pixels * sizeof(RsPixel));
        PixelRaster image(static_cast<unsigned>(pixels));
        image.scaleAlpha = 1;
        image.readContent(in);
        // Any mask bit marks the whole raster as swizzled.
        if (info.swizzleMask != 0 && image.count != 0)
            unswizzle32(image, width, height);
        hasAlpha = anyTranslucent(image.data, image.count);
        unsigned bytes = image.contentSize();
        raster.takePixels(image);
        // A raster without pixels gets no level rather than an empty one.
        mipSizes.resize(bytes != 0 ? 1 : 0);
        if (bytes != 0)
            mipSizes.data[0] = bytes;
        return;
    }

    PalettedRaster source(in, RasterSize{width, height}, info.depth, info.levels, info.swizzleMask);
    unsigned used = usedEntries(source.indices, source.palette);
    hasAlpha = anyTranslucent(source.palette.data, used);
    mipSizes = source.mipSizes;
    raster.expandIndexed(source.indices, source.palette);
}
