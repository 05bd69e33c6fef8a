// Writes Bully NIF files: header, type, size and string tables, then blocks.
#include "tests/support/NifWriter.h"

#include <algorithm>

namespace korvel_test {

namespace {

// Builds NIF texture files in memory, from made-up pixels to finished bytes. The image functions
// return pixel bytes with a table of level sizes and offsets, and the writer's add methods append
// to shared block, type and string tables and return the index of what they added. Blocks refer to
// each other by those plain indices, so a palette must be added before the image that names it.
// Content is encoded when it is added and the tables in bytes(), so bigEndian must not change in
// between. The last two functions assemble ready-made files this way.
uint8_t pattern(uint8_t seed, size_t i) { return static_cast<uint8_t>(seed * 31 + i * 7 + (i >> 8)); }

// The floor stops a side from reaching 0: with a floor of 1, a side of 1 stays 1 while the other
// side goes on halving.
uint32_t halve(uint32_t v, uint32_t floor) { return std::max(v / 2, floor); }

// DXT1 stores 16 pixels in 8 bytes, hence 4 bits. The default serves DXT3 and DXT5, with 16 bytes
// for 16 pixels, and the one-byte palette indices.
uint32_t bitsPerPixel(uint32_t format)
{
    switch (format) {
    case nifRgb:
        return 24;
    case nifRgba:
        return 32;
    case nifDxt1:
        return 4;
    default:
        return 8;
    }
}

} // namespace

// Offsets add up level by level, so the last sum is the size of the pixel data. DXT1 at 16x8 with
// 3 levels takes 64, 16 and 8 bytes: offsets 0, 64 and 80, total 88.
NifImage nifDxtImage(uint32_t format, uint32_t width, uint32_t height, unsigned levelCount, uint8_t seed)
{
    NifImage image;
    image.format = format;
    uint32_t blockBytes = format == nifDxt1 ? 8 : 16;
    uint32_t offset = 0;
    for (unsigned i = 0; i < levelCount; ++i) {
        image.levels.push_back({width, height, offset});
        // Sides round up to whole 4x4 blocks, so a 4x2 level still takes one full block.
        offset += ((width + 3) / 4) * ((height + 3) / 4) * blockBytes;
        width = halve(width, 1);
        height = halve(height, 1);
    }
    image.pixels.resize(offset);
    // The pattern also adds i >> 8, because i * 7 alone would repeat every 256 bytes.
    for (size_t i = 0; i < offset; ++i)
        image.pixels[i] = pattern(seed, i);
    return image;
}

// Rows are packed without padding. RGB at 4x4 with 3 levels takes 48, 12 and 3 bytes, so the
// offsets are 0, 48 and 60.
NifImage nifTrueColourImage(uint32_t format, uint32_t width, uint32_t height, unsigned levelCount, uint8_t seed)
{
    NifImage image;
    image.format = format;
    uint32_t bytesPerPixel = format == nifRgb ? 3 : 4;
    uint32_t offset = 0;
    for (unsigned i = 0; i < levelCount; ++i) {
        image.levels.push_back({width, height, offset});
        offset += width * height * bytesPerPixel;
        width = halve(width, 1);
        height = halve(height, 1);
    }
    image.pixels.resize(offset);
    for (size_t i = 0; i < offset; ++i)
        image.pixels[i] = pattern(seed, i);
    return image;
}

uint32_t nifIndexedByteCount(uint32_t width, uint32_t height, unsigned levelCount)
{
    uint32_t total = 0;
    for (unsigned i = 0; i < levelCount; ++i) {
        total += width * height;
        width = halve(width, 1);
        height = halve(height, 1);
    }
    return total;
}

// The level table comes from the sizes alone and the indices are taken as given. Size them with
// nifIndexedByteCount, using the same arguments, so that the two agree.
NifImage nifIndexedImage(const Bytes& indices, uint32_t width, uint32_t height, unsigned levelCount,
                         uint32_t paletteBlock, uint32_t format)
{
    NifImage image;
    image.format = format;
    image.paletteBlock = paletteBlock;
    uint32_t offset = 0;
    for (unsigned i = 0; i < levelCount; ++i) {
        image.levels.push_back({width, height, offset});
        offset += width * height;
        width = halve(width, 1);
        height = halve(height, 1);
    }
    image.pixels = indices;
    return image;
}

void NifWriter::put16(Bytes& b, uint16_t v) const
{
    if (bigEndian) {
        b.push_back(static_cast<uint8_t>(v >> 8));
        b.push_back(static_cast<uint8_t>(v));
    } else {
        putU16(b, v);
    }
}

void NifWriter::put32(Bytes& b, uint32_t v) const
{
    if (bigEndian) {
        for (int i = 3; i >= 0; --i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    } else {
        putU32(b, v);
    }
}

// Equal texts are not merged: each call makes a new entry, and indices handed out earlier stay
// valid.
unsigned NifWriter::addString(const std::string& text)
{
    strings.push_back(text);
    return static_cast<unsigned>(strings.size() - 1);
}

unsigned NifWriter::addBlock(const std::string& typeName, const Bytes& content)
{
    auto found = std::find(typeNames.begin(), typeNames.end(), typeName);
    // For a new type the distance to the end equals the table size, which is the slot the
    // push_back below fills. It is taken first because push_back may invalidate the iterator.
    uint16_t typeIndex = static_cast<uint16_t>(found - typeNames.begin());
    if (found == typeNames.end())
        typeNames.push_back(typeName);
    return addBlockWithTypeIndex(typeIndex, content);
}

// The two lists grow together, so entry i of each describes block i.
unsigned NifWriter::addBlockWithTypeIndex(uint16_t typeIndex, const Bytes& content)
{
    blockTypeIndices.push_back(typeIndex);
    blocks.push_back(content);
    return static_cast<unsigned>(blocks.size() - 1);
}

Bytes NifWriter::pixelDataBlock(const NifImage& image) const
{
    Bytes b;
    put32(b, image.format);
    // The channel description: bits per pixel, renderer hint, extra data,
    // flags, tiling, sRGB, then four channels of type, convention, bits and
    // signedness.
    putU8(b, static_cast<uint8_t>(bitsPerPixel(image.format)));
    put32(b, 0xFFFFFFFF);
    put32(b, 0);
    putU8(b, 1);
    put32(b, 0);
    putU8(b, 0);
    // The same four 8-bit channels are written whatever the format is.
    for (int channel = 0; channel < 4; ++channel) {
        put32(b, static_cast<uint32_t>(channel));
        put32(b, 0);
        putU8(b, 8);
        putU8(b, 0);
    }
    put32(b, image.paletteBlock);
    put32(b, static_cast<uint32_t>(image.levels.size()));
    // Whole bytes per pixel, by integer division: RGBA gives 4, RGB 3, the 8-bit formats 1 and
    // DXT1 0.
    put32(b, bitsPerPixel(image.format) / 8);
    for (const NifMipmap& level : image.levels) {
        put32(b, level.width);
        put32(b, level.height);
        put32(b, level.offset);
    }
    put32(b, static_cast<uint32_t>(image.pixels.size()));
    put32(b, 1); // faces
    putBytes(b, image.pixels.data(), image.pixels.size());
    return b;
}

// The declared count is written as given, even when it differs from the number of entries that
// follow.
Bytes NifWriter::paletteBlock(const std::vector<NifColour>& entries, uint32_t declaredCount) const
{
    Bytes b;
    bool translucent = std::any_of(entries.begin(), entries.end(), [](const NifColour& c) { return c.alpha != 255; });
    putU8(b, translucent ? 1 : 0);
    put32(b, declaredCount);
    for (const NifColour& c : entries) {
        putU8(b, c.red);
        putU8(b, c.green);
        putU8(b, c.blue);
        putU8(b, c.alpha);
    }
    return b;
}

Bytes NifWriter::sourceTextureBlock(unsigned fileNameString, uint32_t pixelDataBlock, unsigned extraDataCount) const
{
    Bytes b;
    put32(b, 0xFFFFFFFF); // object name: none
    put32(b, extraDataCount);
    // Each reference is empty, but still moves the fields after it by 4 bytes.
    for (unsigned i = 0; i < extraDataCount; ++i)
        put32(b, 0xFFFFFFFF);
    put32(b, 0xFFFFFFFF); // controller
    putU8(b, 0);          // use external: no, the pixel data are inside
    put32(b, fileNameString);
    put32(b, pixelDataBlock);
    put32(b, 6); // pixel layout: default
    put32(b, 2); // use mipmaps: default
    put32(b, 3); // alpha format: default
    putU8(b, 1); // is static
    putU8(b, 1); // direct render
    putU8(b, 0); // persist render data
    return b;
}

unsigned NifWriter::addPixelData(const NifImage& image) { return addBlock("NiPixelData", pixelDataBlock(image)); }

unsigned NifWriter::addPalette(const std::vector<NifColour>& entries, int64_t declaredCount)
{
    // The 64-bit parameter leaves room for a negative "not given" mark beside every 32-bit count,
    // 0 included.
    uint32_t count = declaredCount < 0 ? static_cast<uint32_t>(entries.size()) : static_cast<uint32_t>(declaredCount);
    return addBlock("NiPalette", paletteBlock(entries, count));
}

unsigned NifWriter::addSourceTexture(const std::string& fileName, uint32_t pixelDataBlock, unsigned extraDataCount)
{
    unsigned name = addString(fileName);
    return addBlock("NiSourceTexture", sourceTextureBlock(name, pixelDataBlock, extraDataCount));
}

unsigned NifWriter::addTexture(const std::string& fileName, const NifImage& image)
{
    // The pixel data are added first because the texture block needs their index. The returned
    // index is the texture's, one above that of its pixels.
    return addSourceTexture(fileName, addPixelData(image));
}

// Adds two blocks and three strings, so indices of textures added afterwards do not start at 0.
void NifWriter::addUnrelatedBlocks()
{
    Bytes node;
    put32(node, addString("Scene Root"));
    for (int i = 0; i < 20; ++i)
        put32(node, static_cast<uint32_t>(i * 3));
    addBlock("NiNode", node);
    Bytes extra;
    put32(extra, addString("note"));
    put32(extra, addString("made by the test writer"));
    addBlock("NiStringExtraData", extra);
}

Bytes NifWriter::bytes() const
{
    Bytes b;
    putText(b, headerLine);
    putText(b, crlf ? "\r\n" : "\n");
    // The version and the block count below use putU32, not put32, so their bytes do not depend on
    // bigEndian. The byte after the version tells the order: 1 for little-endian, 0 for
    // big-endian.
    putU32(b, version);
    putU8(b, bigEndian ? 0 : 1);
    put32(b, 11); // user version
    putU32(b, static_cast<uint32_t>(blocks.size()));
    put16(b, static_cast<uint16_t>(typeNames.size()));
    for (const std::string& typeName : typeNames) {
        put32(b, static_cast<uint32_t>(typeName.size()));
        putText(b, typeName);
    }
    for (uint16_t typeIndex : blockTypeIndices)
        put16(b, typeIndex);
    // Blocks are later written back to back, so a reader finds block i by adding up the sizes
    // before it.
    for (const Bytes& block : blocks)
        put32(b, static_cast<uint32_t>(block.size()));
    put32(b, static_cast<uint32_t>(strings.size()));
    // Stays 0 when there are no strings.
    size_t longest = 0;
    for (const std::string& text : strings)
        longest = std::max(longest, text.size());
    put32(b, static_cast<uint32_t>(longest));
    for (const std::string& text : strings) {
        put32(b, static_cast<uint32_t>(text.size()));
        putText(b, text);
    }
    // Just the count is written; no group entries follow, even if a caller sets it above 0.
    put32(b, groupCount);
    for (const Bytes& block : blocks)
        putBytes(b, block.data(), block.size());
    return b;
}

Bytes sampleNft()
{
    NifWriter nif;
    nif.addUnrelatedBlocks();
    nif.addTexture("textures\\world\\Brick_d.dds", nifDxtImage(nifDxt1, 64, 64, 4, 1));
    nif.addTexture("textures\\hud\\Glass.dds", nifDxtImage(nifDxt5, 16, 16, 2, 2));
    nif.addTexture("Smoke.dds", nifDxtImage(nifDxt3, 8, 8, 1, 3));

    std::vector<NifColour> colours;
    for (int i = 0; i < 256; ++i)
        colours.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 40, 255});
    colours[7].alpha = 128; // the highest index in use: the sign is translucent
    // This is block 8: two unrelated blocks and three textures of two blocks each come before it.
    unsigned palette = nif.addPalette(colours);
    Bytes indices(nifIndexedByteCount(16, 16, 2));
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint8_t>(i % 8);
    nif.addTexture("textures\\Sign.tga", nifIndexedImage(indices, 16, 16, 2, palette));

    nif.addTexture("textures\\world\\Brick_n.dds", nifDxtImage(nifDxt1, 32, 32, 1, 4));
    return nif.bytes();
}

std::vector<NamedNft> nftVariety()
{
    std::vector<NamedNft> files;
    for (bool bigEndian : {false, true}) {
        const std::string order = bigEndian ? "-big" : "-little";
        // The second argument is crlf, so the big-endian DXT file also covers the "\r\n" line end;
        // the other files keep "\n".
        NifWriter dxt(bigEndian, bigEndian);
        dxt.addTexture("wall_d.dds", nifDxtImage(nifDxt1, 16, 8, 3, 1));
        dxt.addTexture("wall_n.dds", nifDxtImage(nifDxt5, 8, 8, 2, 2));
        files.push_back({"dxt" + order, dxt.bytes()});

        NifWriter colour(bigEndian);
        colour.addTexture("rgb.dds", nifTrueColourImage(nifRgb, 4, 4, 3, 3));
        colour.addTexture("rgba.dds", nifTrueColourImage(nifRgba, 2, 4, 2, 4));
        files.push_back({"true-colour" + order, colour.bytes()});

        NifWriter palette(bigEndian);
        palette.addUnrelatedBlocks();
        std::vector<NifColour> colours;
        // Alpha runs from 0 to 15 * 17 = 255, so the palette goes from fully transparent to
        // opaque.
        for (unsigned i = 0; i < 16; ++i)
            colours.push_back({static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i), 7, static_cast<uint8_t>(i * 17)});
        unsigned paletteBlock = palette.addPalette(colours);
        // 8x4 and 4x2 give 32 + 8 = 40 indices; the remainder by 16 below keeps each within the 16
        // colours.
        Bytes indices(nifIndexedByteCount(8, 4, 2));
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = static_cast<uint8_t>(i % 16);
        palette.addTexture("sign.dds", nifIndexedImage(indices, 8, 4, 2, paletteBlock, nifPaletteAlpha));
        files.push_back({"palette" + order, palette.bytes()});
    }
    return files;
}

} // namespace korvel_test
