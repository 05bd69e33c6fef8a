// Rewriting Bully NIF files block by block.
//
// A NiPixelData block (Gamebryo 20.3) is: the pixel format (its code, bits per
// pixel, renderer hint, extra data, flags, tiling, sRGB flag and four channel
// descriptions: 59 bytes), the NiPalette reference, the level count, the
// bytes per pixel, a mip table of width, height and byte offset per level, the
// pixel byte count, the face count and the pixels of every level. All numbers
// are in the file's byte order; pixel bytes never are swapped.
#include "formats/bully/NftWriter.h"

#include <algorithm>
#include <cstring>

#include "formats/bully/NifInStream.h"
#include "texture/PixelFormat.h"

namespace {

constexpr unsigned formatDescriptionSize = 59;
constexpr unsigned bytesPerPixelAt = 67; // after the palette reference and the level count
constexpr uint32_t noBlock = 0xFFFFFFFF;
constexpr uint64_t largestFile = 0x7FFFFFFFu;

// The code of 32-bit pixels, red, green, blue, alpha.
const uint32_t nifRgba = *nifPixelFormatCode(PixelFormat::a8r8g8b8);

// Callers have checked the format (requireNifFormat).
uint32_t nifCodeOf(const RsTexture& texture) { return *nifPixelFormatCode(*pixelFormatOf(texture)); }

class FileOrder {
public:
    explicit FileOrder(bool little) : little(little) {}

    uint32_t load(const uint8_t* p) const
    {
        return little ? loadLE32(p) : (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }
    void store(uint8_t* p, uint32_t v) const
    {
        if (little) {
            storeLE32(p, v);
        } else {
            p[0] = static_cast<uint8_t>(v >> 24);
            p[1] = static_cast<uint8_t>(v >> 16);
            p[2] = static_cast<uint8_t>(v >> 8);
            p[3] = static_cast<uint8_t>(v);
        }
    }

private:
    bool little;
};

// The pixel format description of a format for which the file has no block
// to copy one from: Gamebryo's component and representation codes (red,
// green, blue, alpha as normalised integers of 8 bits; or one compressed
// component and three empty ones), no renderer hint, no tiling.
void describeFormat(uint8_t* at, uint32_t code, const FileOrder& order)
{
    enum : uint32_t { red = 0, compressed = 4, empty = 19 };
    enum : uint32_t { normalisedInteger = 0, compressedData = 4, unknown = 5 };
    uint8_t* p = at;
    order.store(p, code);
    p[4] = code == nifRgba ? 32 : code == *nifPixelFormatCode(PixelFormat::dxt1) ? 4 : 8; // bits per pixel
    order.store(p + 5, noBlock);                             // renderer hint
    order.store(p + 9, 0);                                   // extra data
    p[13] = 0;                                               // flags
    order.store(p + 14, 0);                                  // tiling: none
    p[18] = 0;                                               // sRGB
    p += 19;
    for (uint32_t channel = 0; channel < 4; ++channel, p += 10) {
        if (code == nifRgba) {
            order.store(p, red + channel);
            order.store(p + 4, normalisedInteger);
            p[8] = 8;
        } else {
            order.store(p, channel == 0 ? compressed : empty);
            order.store(p + 4, channel == 0 ? compressedData : unknown);
            p[8] = 0;
        }
        p[9] = 0;
    }
}

bool sameImage(const RwTextureNativeSection& a, const RwTextureNativeSection& b)
{
    if (a.dxtVersion != b.dxtVersion || a.width != b.width || a.height != b.height ||
        (a.dxtVersion == 0 && a.hasAlpha != b.hasAlpha) || a.levels.levelCount() != b.levels.levelCount())
        return false;
    std::vector<std::pair<const uint8_t*, unsigned>> levels;
    a.levels.forEachLevel([&](const uint8_t* bytes, unsigned size) { levels.emplace_back(bytes, size); });
    bool same = true;
    size_t i = 0;
    b.levels.forEachLevel([&](const uint8_t* bytes, unsigned size) {
        same = same && levels[i].second == size && (size == 0 || std::memcmp(levels[i].first, bytes, size) == 0);
        ++i;
    });
    return same;
}


} // namespace

void requireNifFormat(const RsTexture& texture)
{
    const std::optional<PixelFormat> format = pixelFormatOf(texture);
    if (format && nifPixelFormatCode(*format))
        return;
    throw RsString("the texture %s is %s: a Bully nft file holds DXT1, DXT3, DXT5 and 32-bit textures", 128,
                   texture.name.c_str(), format ? pixelFormatName(*format) : "in no known format");
}

void rewriteNft(BufferStream& result, const BufferStream& original, const Nft& nft,
                const std::vector<const RwTextureNativeSection*>& replacements)
{
    const Nft::Layout& layout = nft.layout;
    const FileOrder order(layout.littleEndian);
    const uint8_t* in = original.bytes();
    const unsigned blocks = layout.blockOffsets.count;

    // The image each NiPixelData block gets: one replacement, agreed on by
    // every texture that shares the block.
    std::vector<const RwTextureNativeSection*> images(blocks, nullptr);
    std::vector<int> firstUser(blocks, -1);
    for (unsigned i = 0; i < nft.count; ++i) {
        const unsigned block = layout.pixelBlocks.data[i];
        const RwTextureNativeSection* image = replacements[i];
        if (firstUser[block] < 0) {
            firstUser[block] = static_cast<int>(i);
            images[block] = image;
            continue;
        }
        const RwTextureNativeSection* agreed = images[block];
        if (image == agreed || (image && agreed && sameImage(*image, *agreed)))
            continue;
        throw RsString("the textures %s and %s share one NiPixelData block, so they can't be given different "
                       "images",
                       128, nft.data[firstUser[block]].name.c_str(), nft.data[i].name.c_str());
    }

    // The new size of every block.
    std::vector<uint64_t> sizes(blocks);
    uint64_t total = layout.blockSizeTable + uint64_t(blocks) * 4;
    const uint64_t fileSize = original.count;
    for (unsigned b = 0; b < blocks; ++b) {
        const RwTextureNativeSection* image = images[b];
        // The format, palette reference, level count, bytes per pixel, the
        // mip table, pixel byte count, face count and the pixels.
        sizes[b] = image ? formatDescriptionSize + 20 + 12 * uint64_t(image->levels.levelCount()) +
                               image->levels.byteCount()
                         : layout.blockSizes.data[b];
        total += sizes[b];
        if (sizes[b] > 0xFFFFFFFFu)
            throw RsString("the texture %s is too large for a NiPixelData block", 96, image->name.c_str());
    }
    const uint64_t firstBlock = blocks ? layout.blockOffsets.data[0] : layout.blocksEnd;
    total += (firstBlock - (layout.blockSizeTable + uint64_t(blocks) * 4)) + (fileSize - layout.blocksEnd);
    if (total > largestFile)
        throw RsString("the Bully nft file would take %u MiB: a file holds less than 2 GiB", 96,
                       static_cast<unsigned>(std::min<uint64_t>(total >> 20, 0xFFFFFFFFu)));

    // A pixel format description to copy for each code, from a block of the
    // file that has it: the game's own exporter wrote those.
    auto describedBlock = [&](uint32_t code, unsigned preferred) -> int {
        auto fits = [&](unsigned b) {
            return layout.blockTypes.data[b] == niPixelDataBlock && layout.blockSizes.data[b] >= bytesPerPixelAt + 4 &&
                   order.load(in + layout.blockOffsets.data[b]) == code;
        };
        if (fits(preferred))
            return static_cast<int>(preferred);
        for (unsigned b = 0; b < blocks; ++b)
            if (fits(b))
                return static_cast<int>(b);
        return -1;
    };

    result.resize(static_cast<unsigned>(total));
    uint8_t* out = result.bytes();
    std::memcpy(out, in, layout.blockSizeTable);
    uint8_t* p = out + layout.blockSizeTable;
    for (unsigned b = 0; b < blocks; ++b, p += 4)
        order.store(p, static_cast<uint32_t>(sizes[b]));
    const uint64_t tableEnd = layout.blockSizeTable + uint64_t(blocks) * 4;
    std::memcpy(p, in + tableEnd, static_cast<size_t>(firstBlock - tableEnd));
    p += firstBlock - tableEnd;

    for (unsigned b = 0; b < blocks; ++b) {
        const RwTextureNativeSection* image = images[b];
        if (!image) {
            if (layout.blockSizes.data[b])
                std::memcpy(p, in + layout.blockOffsets.data[b], layout.blockSizes.data[b]);
            p += layout.blockSizes.data[b];
            continue;
        }
        const uint32_t code = nifCodeOf(*image);
        const int source = describedBlock(code, b);
        uint32_t bytesPerPixel = code == nifRgba ? 4 : 0;
        if (source >= 0) {
            const uint8_t* from = in + layout.blockOffsets.data[source];
            std::memcpy(p, from, formatDescriptionSize);
            bytesPerPixel = order.load(from + bytesPerPixelAt);
        } else {
            describeFormat(p, code, order);
        }
        uint8_t* q = p + formatDescriptionSize;
        order.store(q, noBlock); // no palette
        const unsigned levels = image->levels.levelCount();
        order.store(q + 4, levels);
        order.store(q + 8, bytesPerPixel);
        q += 12;
        uint32_t offset = 0;
        unsigned level = 0;
        image->levels.forEachLevel([&](const uint8_t*, unsigned size) {
            order.store(q, std::max(1u, unsigned(image->width) >> level));
            order.store(q + 4, std::max(1u, unsigned(image->height) >> level));
            order.store(q + 8, offset);
            q += 12;
            offset += size;
            ++level;
        });
        order.store(q, offset);
        order.store(q + 4, 1); // one face
        q += 8;
        uint8_t* pixels = q;
        image->levels.forEachLevel([&](const uint8_t* bytes, unsigned size) {
            if (size)
                std::memcpy(q, bytes, size);
            q += size;
        });
        if (code == nifRgba) {
            // Blue, green, red, alpha to red, green, blue, alpha; a texture
            // without alpha leaves its fourth bytes undefined, the file needs
            // them opaque.
            exchangeRedAndBlue(pixels, offset / 4);
            if (!image->hasAlpha)
                for (uint32_t i = 3; i < offset; i += 4)
                    pixels[i] = 255;
        }
        p += sizes[b];
    }
    std::memcpy(p, in + layout.blocksEnd, static_cast<size_t>(fileSize - layout.blocksEnd));
}
