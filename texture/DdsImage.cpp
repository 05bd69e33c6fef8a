// DDS headers written and read; every field read is checked before use.
#include "texture/DdsImage.h"

#include <cstdio>
#include <cstring>

#include "core/RsStream.h"
#include "core/RsString.h"

namespace {

// Header fields (offsets in the 128-byte header, the magic included) and the
// flag values Direct3D's own tools write.
constexpr unsigned ddsSize = 4, ddsFlags = 8, ddsHeight = 12, ddsWidth = 16, ddsPitch = 20, ddsMipCount = 28,
                   ddsReserved = 32, ddsPixelFormat = 76, ddsCaps = 108, ddsCaps2 = 112;
constexpr uint32_t ddsdCompressed = 0xA1007;    // caps, height, width, pixel format, mip count, linear size
constexpr uint32_t ddsdUncompressed = 0x2100F;  // the same with a pitch instead of a linear size
// Both flag sets above contain this bit, so a header from storeDdsHeader has its level count
// believed by decodeDds, even when the count is 1.
constexpr uint32_t ddsdMipmapCount = 0x20000;
constexpr uint32_t ddscapsMipmapped = 0x401008; // complex, texture, mipmap
constexpr uint32_t ddscapsSingle = 0x1000;      // texture
constexpr uint32_t ddpfAlphaPixels = 0x1, ddpfFourCC = 0x4, ddpfRgb = 0x40;
constexpr uint32_t ddscaps2CubeMap = 0x200, ddscaps2Volume = 0x200000;
// Marks a header whose reserved area carries a texture name: the tag lies at byte 32 and the name
// starts at byte 36.
const uint8_t nameTag[4] = {'K', 'V', 'T', 'N'};

// Counts the levels down to 1 x 1, halving each side with rounding down and holding it at 1 once
// there. 16 x 4 gives 16 x 4, 8 x 2, 4 x 1, 2 x 1 and 1 x 1, so 5.
unsigned fullChain(unsigned width, unsigned height)
{
    unsigned levels = 1;
    while (width > 1 || height > 1) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        ++levels;
    }
    return levels;
}

// A FourCC as text for a message, unprintable bytes as '?'.
std::string fourCCText(const uint8_t* code)
{
    std::string text;
    for (unsigned i = 0; i < 4; ++i)
        text += code[i] >= 0x20 && code[i] < 0x7F ? static_cast<char>(code[i]) : '?';
    return text;
}

// A FourCC takes precedence: when its flag is set the masks are not looked at. Formats that match
// neither way throw, so a caller gets a usable format or none.
PixelFormat formatOfHeader(const uint8_t* header, const std::string& path)
{
    const uint8_t* pf = header + ddsPixelFormat;
    const uint32_t flags = loadLE32(pf + 4);
    if (flags & ddpfFourCC) {
        if (auto format = pixelFormatFromDdsFourCC(pf + 8))
            return *format;
        throw RsString("%s is a DDS file of format %s: Korvel takes DXT1, DXT3, DXT5, A8R8G8B8 and X8R8G8B8", 256,
                       path.c_str(), fourCCText(pf + 8).c_str());
    }
    const uint32_t bits = loadLE32(pf + 12);
    const uint32_t red = loadLE32(pf + 16), green = loadLE32(pf + 20), blue = loadLE32(pf + 24),
                   alpha = loadLE32(pf + 28);
    // The colour masks must match exactly, as the pixels are taken without reordering. Alpha needs
    // both the flag and the full mask: flags 0x41 with mask 0xFF000000 give A8R8G8B8, flags 0x40
    // give X8R8G8B8 whatever the mask.
    if ((flags & ddpfRgb) && bits == 32 && red == 0x00FF0000 && green == 0x0000FF00 && blue == 0x000000FF)
        return (flags & ddpfAlphaPixels) && alpha == 0xFF000000 ? PixelFormat::a8r8g8b8 : PixelFormat::x8r8g8b8;
    // The longest text is 68 characters (a ten-digit bit count and four masks of eight digits), so
    // it fits with its terminator.
    char masks[96];
    std::snprintf(masks, sizeof masks, "%u-bit pixels with masks %08X %08X %08X %08X", bits, red, green, blue, alpha);
    throw RsString("%s is a DDS file of %s: Korvel takes DXT1, DXT3, DXT5, A8R8G8B8 and X8R8G8B8", 256, path.c_str(),
                   masks);
}

} // namespace

void storeDdsHeader(uint8_t* at, PixelFormat format, unsigned width, unsigned height, unsigned levelCount,
                    uint32_t firstLevelBytes, const uint8_t* previous, bool dxt1Alpha)
{
    static const uint8_t magic[4] = {'D', 'D', 'S', ' '};
    // A previous header is the base when it starts with the magic, so fields not rewritten below,
    // such as the reserved area, survive. It must then be ddsHeaderSize bytes long and not overlap
    // the destination.
    if (previous && std::memcmp(previous, magic, 4) == 0) {
        std::memcpy(at, previous, ddsHeaderSize);
    } else {
        std::memset(at, 0, ddsHeaderSize);
        std::memcpy(at, magic, 4);
        storeLE32(at + ddsSize, 124);
    }
    const bool compressed = isDxt(format);
    storeLE32(at + ddsFlags, compressed ? ddsdCompressed : ddsdUncompressed);
    storeLE32(at + ddsHeight, height);
    storeLE32(at + ddsWidth, width);
    // A linear size (level 0's bytes) for DXT, a pitch for 32-bit pixels.
    storeLE32(at + ddsPitch, compressed ? firstLevelBytes : width * 4);
    storeLE32(at + ddsMipCount, levelCount);

    uint8_t* pf = at + ddsPixelFormat;
    // Cleared whole because a previous header may describe another format: masks of 32-bit pixels
    // would otherwise remain beside a FourCC.
    std::memset(pf, 0, 32);
    storeLE32(pf, 32);
    if (compressed) {
        storeLE32(pf + 4, dxt1Alpha && format == PixelFormat::dxt1 ? ddpfFourCC | ddpfAlphaPixels : ddpfFourCC);
        std::memcpy(pf + 8, ddsFourCC(format).value, 4);
    } else {
        // Bytes blue, green, red, alpha: A8R8G8B8, or X8R8G8B8 without alpha.
        const bool alpha = hasAlphaOf(format);
        storeLE32(pf + 4, alpha ? ddpfRgb | ddpfAlphaPixels : ddpfRgb);
        storeLE32(pf + 12, 32);
        storeLE32(pf + 16, 0x00FF0000);
        storeLE32(pf + 20, 0x0000FF00);
        storeLE32(pf + 24, 0x000000FF);
        storeLE32(pf + 28, alpha ? 0xFF000000 : 0);
    }
    storeLE32(at + ddsCaps, levelCount > 1 ? ddscapsMipmapped : ddscapsSingle);
}

// With a FourCC only DXT1 can answer true, since there the flag is what tells its alpha use; DXT3
// and DXT5 give false even with the flag set. Without a FourCC a nonzero alpha mask is needed as
// well.
bool ddsDeclaresAlpha(const uint8_t* header)
{
    const uint8_t* pf = header + ddsPixelFormat;
    const uint32_t flags = loadLE32(pf + 4);
    if (!(flags & ddpfAlphaPixels))
        return false;
    if (flags & ddpfFourCC)
        return std::memcmp(pf + 8, "DXT1", 4) == 0;
    return loadLE32(pf + 28) != 0;
}

DdsImage decodeDds(const uint8_t* bytes, size_t size, const std::string& path)
{
    if (size < 4 || std::memcmp(bytes, "DDS ", 4) != 0)
        throw RsString("%s is not a DDS file", 256, path.c_str());
    if (size < ddsHeaderSize)
        throw RsString("%s is a truncated DDS file: its header ends early", 256, path.c_str());
    if (loadLE32(bytes + ddsSize) != 124 || loadLE32(bytes + ddsPixelFormat) != 32)
        throw RsString("%s is not a DDS file Korvel reads: its header sizes are wrong", 256, path.c_str());
    DdsImage image;
    image.format = formatOfHeader(bytes, path);
    image.dxt1Alpha = image.format == PixelFormat::dxt1 && ddsDeclaresAlpha(bytes);
    if (loadLE32(bytes + ddsCaps2) & (ddscaps2CubeMap | ddscaps2Volume))
        throw RsString("%s is a cube map or volume DDS file: Korvel takes plain textures", 256, path.c_str());
    const uint32_t width = loadLE32(bytes + ddsWidth), height = loadLE32(bytes + ddsHeight);
    if (width == 0 || height == 0 || width > largestPictureSide || height > largestPictureSide)
        throw RsString("%s is %u x %u pixels: pictures of 1 to 16384 pixels a side are taken", 256, path.c_str(),
                       width, height);
    image.width = width;
    image.height = height;
    uint32_t levelCount = loadLE32(bytes + ddsMipCount);
    // Files without the mip count flag, or with a count of 0, hold one level.
    if (!(loadLE32(bytes + ddsFlags) & ddsdMipmapCount) || levelCount == 0)
        levelCount = 1;
    // Checked before the resize, so a corrupt count cannot ask for a huge allocation, and the
    // shifts below stay under 32. An 8 x 8 picture may have 4 levels; a count of 5 throws.
    if (levelCount > fullChain(width, height))
        throw RsString("%s claims %u levels, more than its size gives", 256, path.c_str(), levelCount);
    uint64_t at = ddsHeaderSize;
    image.levels.resize(levelCount);
    for (unsigned level = 0; level < levelCount; ++level) {
        const uint64_t levelSize = levelBytes(image.format, width >> level ? width >> level : 1,
                                              height >> level ? height >> level : 1);
        // The subtraction cannot wrap: the offset starts within the file and grows only by sizes
        // that passed this test. Bytes after the last level are ignored.
        if (levelSize > size - at)
            throw RsString("%s is truncated: its level %u ends past the end of the file", 256, path.c_str(), level);
        image.levels[level].assign(bytes + at, bytes + at + levelSize);
        at += levelSize;
    }
    const uint8_t* reserved = bytes + ddsReserved;
    if (std::memcmp(reserved, nameTag, 4) == 0) {
        const char* name = reinterpret_cast<const char*>(reserved + 4);
        // The length is bounded because a name that fills its room has no terminating zero.
        image.textureName.assign(name, strnlen(name, ddsNameRoom));
    }
    return image;
}

std::vector<uint8_t> encodeDds(const DdsImage& image)
{
    uint64_t total = ddsHeaderSize;
    for (const auto& level : image.levels)
        total += level.size();
    // Keeps the total within 31 bits, so the narrowing of the first level's size below loses
    // nothing.
    if (total > 0x7FFFFFFFu)
        throw RsString("the DDS picture of texture %s is too large", 96, image.textureName.c_str());
    std::vector<uint8_t> file(static_cast<size_t>(total));
    storeDdsHeader(file.data(), image.format, image.width, image.height, static_cast<unsigned>(image.levels.size()),
                   image.levels.empty() ? 0 : static_cast<uint32_t>(image.levels[0].size()), nullptr,
                   image.dxt1Alpha);
    // Written after storeDdsHeader, which clears this area. A name too long for the room is left
    // out rather than cut; a shorter one is ended by the zeros already there.
    if (!image.textureName.empty() && image.textureName.size() <= ddsNameRoom) {
        std::memcpy(file.data() + ddsReserved, nameTag, 4);
        std::memcpy(file.data() + ddsReserved + 4, image.textureName.data(), image.textureName.size());
    }
    size_t at = ddsHeaderSize;
    for (const auto& level : image.levels) {
        // An empty vector may give a null pointer, which memcpy must not receive even for zero
        // bytes.
        if (!level.empty())
            std::memcpy(file.data() + at, level.data(), level.size());
        at += level.size();
    }
    return file;
}
