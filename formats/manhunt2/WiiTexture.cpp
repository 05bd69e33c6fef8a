// The embedded TPL (big-endian, offsets from its start): magic 00 20 AF 30,
// image count, the image table's offset (0x0C), then per image the offsets of
// its 0x24-byte image header and of its palette header. An image header
// gives height and width (16 bits each), GX format, the offset of level 0 and
// at 0x22 the highest level (max LOD); levels follow each other directly,
// each padded to whole tiles. Manhunt 2 stores one image, or two: the colour
// and an IA8 image whose intensity is the colour's alpha.
#include "formats/manhunt2/WiiTexture.h"

#include <algorithm>
#include <vector>

#include "formats/manhunt2/Cmpr.h"
#include "formats/manhunt2/GxTexture.h"
#include "texture/Decode.h"
#include "texture/PixelFormat.h"

namespace {

constexpr uint32_t tplMagic = 0x0020AF30;
constexpr unsigned imageHeaderSize = 0x24;

// One TPL image, its fields checked against the TPL's bytes.
struct TplImage {
    unsigned width, height;
    uint32_t format;
    unsigned levels;
    uint32_t data;       // level 0, from the TPL's start
    uint64_t levelStart[16];
};

TplImage readImage(const std::vector<uint8_t>& tpl, unsigned index, const RsString& name)
{
    const uint32_t table = loadBE32(&tpl[8]);
    const unsigned tplSize = static_cast<unsigned>(tpl.size());
    if (table > tplSize || (tplSize - table) / 8 <= index)
        throw RsString("texture %s: the image table of its TPL (at %u) lies outside its %u bytes", 128, name.c_str(),
                       table, tplSize);
    const uint32_t header = loadBE32(&tpl[table + 8 * index]);
    if (header > tplSize || tplSize - header < imageHeaderSize)
        throw RsString("texture %s: the header of its TPL image %u lies outside the TPL", 128, name.c_str(), index);
    const uint8_t* h = &tpl[header];
    TplImage image;
    image.height = loadBE16(h);
    image.width = loadBE16(h + 2);
    image.format = loadBE32(h + 4);
    image.data = loadBE32(h + 8);
    image.levels = h[0x22] + 1u;

    const char* formatName = gx::formatName(image.format);
    if (!formatName)
        throw RsString("texture %s is in the unknown GX format %u", 96, name.c_str(), image.format);
    // Palette formats index a TPL palette, which Manhunt 2 never stores; a
    // palette header beside a direct format goes unused.
    if (gx::isPalette(image.format))
        throw RsString("texture %s is in the GX palette format %s, which is not converted", 128, name.c_str(),
                       formatName);
    if (image.width == 0 || image.height == 0)
        throw RsString("the texture %s has no pixels: its size is %u x %u", 96, name.c_str(), image.width,
                       image.height);
    // Levels shrink to 1 x 1 and no further.
    unsigned chain = 1;
    while ((image.width >> chain) || (image.height >> chain))
        ++chain;
    if (image.levels > chain)
        throw RsString("texture %s: its TPL image %u declares %u levels, more than its size has", 128, name.c_str(),
                       index, image.levels);
    uint64_t at = image.data;
    for (unsigned i = 0; i < image.levels; ++i) {
        image.levelStart[i] = at;
        at += gx::levelBytes(image.format, levelSide(image.width, i), levelSide(image.height, i));
    }
    if (at > tplSize)
        throw RsString("texture %s: the levels of its TPL image %u run past the end of its %u-byte TPL", 128,
                       name.c_str(), index, tplSize);
    return image;
}

bool anyTranslucent(const uint8_t* bgra, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i)
        if (bgra[4 * i + 3] != 255)
            return true;
    return false;
}

// A level of the colour image as 32-bit pixels.
void decodeColour(const TplImage& image, const std::vector<uint8_t>& tpl, unsigned level, uint8_t* bgra,
                  const RsString& name)
{
    const unsigned w = levelSide(image.width, level), h = levelSide(image.height, level);
    const uint8_t* stored = &tpl[image.levelStart[level]];
    if (image.format != gx::cmpr) {
        gx::decodeLevel(image.format, stored, w, h, bgra);
        return;
    }
    // CMPR decodes as the DXT1 it is, through the one DXT decoder.
    const uint64_t dxtBytes = levelBytes(PixelFormat::dxt1, w, h);
    std::vector<uint8_t> dxt1(dxtBytes);
    cmprToDxt1(stored, w, h, dxt1.data());
    const RgbaImage rgba = decodePixels(PixelFormat::dxt1, w, h, dxt1.data(), static_cast<unsigned>(dxtBytes),
                                        name.c_str(), level);
    const size_t pixels = size_t(w) * h;
    for (size_t i = 0; i < pixels; ++i) {
        bgra[4 * i] = rgba.pixels[4 * i + 2];
        bgra[4 * i + 1] = rgba.pixels[4 * i + 1];
        bgra[4 * i + 2] = rgba.pixels[4 * i];
        bgra[4 * i + 3] = rgba.pixels[4 * i + 3];
    }
}

// Each output level's byte size; the whole must fit one memory block.
uint64_t setLevelSizes(Mh2Texture& texture, const TplImage& image, PixelFormat format)
{
    uint64_t total = 0;
    for (unsigned i = 0; i < image.levels; ++i) {
        const uint64_t bytes = levelBytes(format, levelSide(image.width, i), levelSide(image.height, i));
        total += bytes;
        if (total > 0xFFFFFFFFu)
            throw RsString("texture %s is too large to convert: %u x %u pixels", 96, texture.name.c_str(),
                           image.width, image.height);
        texture.mipSizes.data[i] = static_cast<unsigned>(bytes);
    }
    return total;
}

} // namespace

unsigned readWiiTexture(Mh2Texture& texture, Mh2Frame& frame, const uint8_t* record)
{
    const char* nameField = reinterpret_cast<const char*>(record + wiiRecord::name);
    texture.name = RsString::fromSpan(nameField, wiiRecord::nameSize);
    const RsString& name = texture.name;
    const uint32_t tplAt = loadBE32(record + wiiRecord::tpl);
    const uint32_t tplSize = loadLE32(record + wiiRecord::tplSize);
    const unsigned dataSize = frame.size();
    if (tplAt > dataSize || dataSize - tplAt < tplSize)
        throw RsString("texture %s: its %u-byte TPL at %u runs past the end of the dictionary", 128, name.c_str(),
                       tplSize, tplAt);
    std::vector<uint8_t> tpl(tplSize);
    frame.data().moveTo(tplAt);
    if (tplSize)
        frame.data().read(tpl.data(), tplSize);
    if (tplSize < 12 || loadBE32(&tpl[0]) != tplMagic)
        throw RsString("texture %s: its data are not a TPL file", 96, name.c_str());
    const uint32_t imageCount = loadBE32(&tpl[4]);
    if (imageCount != 1 && imageCount != 2)
        throw RsString("texture %s: its TPL holds %u images, where Manhunt 2 stores 1 or 2", 128, name.c_str(),
                       imageCount);

    const TplImage colour = readImage(tpl, 0, name);
    texture.wiiForm = wiiFormName(colour.format, imageCount == 2).c_str();
    texture.width = static_cast<uint16_t>(colour.width);
    texture.height = static_cast<uint16_t>(colour.height);
    texture.levelStart = 0;
    texture.mipSizes.resize(colour.levels);

    if (imageCount == 1 && colour.format == gx::cmpr) {
        // DXT1 by moving blocks: the same pixels, never re-encoded.
        texture.dxtVersion = 1;
        texture.hasAlpha = 0;
        const uint64_t total = setLevelSizes(texture, colour, PixelFormat::dxt1);
        texture.raster.resize(static_cast<unsigned>(total));
        uint8_t* out = texture.raster.bytes();
        for (unsigned i = 0; i < colour.levels; ++i) {
            cmprToDxt1(&tpl[colour.levelStart[i]], levelSide(colour.width, i), levelSide(colour.height, i), out);
            out += texture.mipSizes.data[i];
        }
        return tplSize;
    }

    TplImage alpha{};
    if (imageCount == 2) {
        alpha = readImage(tpl, 1, name);
        if (alpha.format != gx::ia8)
            throw RsString("texture %s: its alpha image is %s, where Manhunt 2 stores IA8", 96, name.c_str(),
                           gx::formatName(alpha.format));
    }
    texture.dxtVersion = 0;
    const uint64_t total = setLevelSizes(texture, colour, PixelFormat::a8r8g8b8);
    texture.raster.resize(static_cast<unsigned>(total));
    uint8_t* out = texture.raster.bytes();
    std::vector<uint8_t> alphaPixels;
    for (unsigned i = 0; i < colour.levels; ++i) {
        const unsigned w = levelSide(colour.width, i), h = levelSide(colour.height, i);
        decodeColour(colour, tpl, i, out, name);
        if (imageCount == 2) {
            // The alpha level of the same index, or the alpha image's last;
            // an alpha level of another size is scaled by nearest neighbour.
            const unsigned a = std::min(i, alpha.levels - 1);
            const unsigned aw = levelSide(alpha.width, a), ah = levelSide(alpha.height, a);
            alphaPixels.resize(size_t(aw) * ah * 4);
            gx::decodeLevel(gx::ia8, &tpl[alpha.levelStart[a]], aw, ah, alphaPixels.data());
            for (unsigned y = 0; y < h; ++y) {
                const size_t ay = size_t(y) * ah / h;
                for (unsigned x = 0; x < w; ++x) {
                    const size_t ax = size_t(x) * aw / w;
                    // IA8 decodes to grey: its intensity is in the red byte.
                    out[(size_t(y) * w + x) * 4 + 3] = alphaPixels[(ay * aw + ax) * 4 + 2];
                }
            }
        }
        out += texture.mipSizes.data[i];
    }
    texture.hasAlpha = anyTranslucent(texture.raster.bytes(), total / 4) ? 1 : 0;
    return tplSize;
}

std::string wiiFormName(uint32_t colourFormat, bool alphaImage)
{
    const char* name = gx::formatName(colourFormat);
    return std::string(name ? name : "an unknown GX format") + (alphaImage ? " with an IA8 alpha image" : "");
}
