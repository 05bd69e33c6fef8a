// NiPixelData and NiPalette blocks into textures: DXT copies with their level
// sizes, palette expansion and its alpha decision, true-colour images, shared
// blocks and the failures of broken blocks.
#include <gtest/gtest.h>

#include <string>

#include "formats/bully/NifInStream.h"
#include "texture/RasterTexture.h"
#include "tests/support/NifWriter.h"

using namespace korvel_test;

namespace {

// Parses a whole file and converts one NiPixelData block.
struct Converted {
    // The members are built in declaration order: bytes has to stand before nif, because nif loads
    // from it while being constructed. Tests often pass a temporary file that ends with the same
    // statement, so later steps go through nif and leave bytes alone.
    explicit Converted(const Bytes& file) : bytes(static_cast<unsigned>(file.size()), file.data()), nif(bytes) {}
    BufferStream bytes;
    NifInStream nif;
};

// Copies the sizes into a std::vector, which the tests can compare with a literal list and print
// on a mismatch.
std::vector<unsigned> levelSizes(const NifTexture& texture)
{
    return std::vector<unsigned>(texture.mipSizes.begin(), texture.mipSizes.end());
}

Bytes rasterBytes(const NifTexture& texture)
{
    return Bytes(texture.raster.bytes(), texture.raster.bytes() + texture.raster.count);
}

// Covers both loading the file and converting the block, so a message may come from either. The
// texture is named "t" because some expected messages quote the name.
std::string failureOf(const Bytes& file, unsigned block)
{
    try {
        Converted c(file);
        NifTexture texture;
        texture.readPixelData(c.nif, block, "t");
    } catch (const RsString& failure) {
        return failure.c_str();
    }
    return "no failure";
}

// Entry i has the colour i, i, i and is opaque, so a converted pixel shows directly which index it
// came from. Tests make single entries translucent to steer the alpha result. The cast wraps, so
// entry 256 of a 257-entry palette is grey 0 again.
std::vector<NifColour> greyPalette(unsigned count)
{
    std::vector<NifColour> colours;
    for (unsigned i = 0; i < count; ++i)
        colours.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 255});
    return colours;
}

} // namespace

TEST(NifPixelData, DxtBlocksAreCopiedWithTheirLevelSizes)
{
    struct Case {
        uint32_t format;
        uint8_t dxtVersion; // format 5 is DXT3: its blocks under a DXT5 code would garble alpha
        uint8_t hasAlpha;
    };
    const Case cases[] = {{nifDxt1, 1, 0}, {nifDxt3, 3, 1}, {nifDxt5, 5, 1}};
    for (const Case& c : cases)
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE("format " + std::to_string(c.format) + (bigEndian ? " big-endian" : " little-endian"));
            NifImage image = nifDxtImage(c.format, 256, 256, 3, 9);
            NifWriter nif(bigEndian);
            unsigned block = nif.addPixelData(image);
            Converted converted(nif.bytes());
            NifTexture texture;
            texture.readPixelData(converted.nif, block, "Wall_d");
            EXPECT_STREQ(texture.name.c_str(), "Wall_d");
            EXPECT_EQ(texture.width, 256);
            EXPECT_EQ(texture.height, 256);
            EXPECT_EQ(texture.dxtVersion, c.dxtVersion);
            EXPECT_EQ(texture.hasAlpha, c.hasAlpha);
            // DXT stores 4 x 4 pixel blocks, of 8 bytes in DXT1 and 16 bytes in DXT3 and DXT5.
            unsigned blockBytes = c.format == nifDxt1 ? 8 : 16;
            // A side of 256 holds 64 blocks, so the levels have 64 x 64 = 4096, 32 x 32 = 1024 and
            // 16 x 16 = 256 blocks. For DXT1 that makes 32768, 8192 and 2048 bytes.
            EXPECT_EQ(levelSizes(texture), (std::vector<unsigned>{4096 * blockBytes, 1024 * blockBytes, 256 * blockBytes}));
            EXPECT_EQ(rasterBytes(texture), image.pixels); // never byte-swapped
        }
}

TEST(NifPixelData, LevelOffsetsCutTheData)
{
    // A lone level is the whole pixel data, whatever its offset says.
    NifImage single = nifDxtImage(nifDxt1, 8, 8, 1);
    // The level holds 4 blocks of 8 bytes. Cutting at this offset would leave 32 - 24 = 8 bytes,
    // while the test expects all 32.
    single.levels[0].offset = 24;
    // Bytes before the first level's offset belong to no level.
    NifImage shifted = nifDxtImage(nifDxt5, 8, 8, 2);
    // Puts 16 filler bytes in front, so both offsets have to move by 16 to stay on their levels.
    // 0xEE makes filler easy to spot if it leaks into the result.
    shifted.pixels.insert(shifted.pixels.begin(), 16, 0xEE);
    shifted.levels[0].offset = 16;
    shifted.levels[1].offset = 16 + 64;

    NifWriter nif;
    unsigned singleBlock = nif.addPixelData(single);
    unsigned shiftedBlock = nif.addPixelData(shifted);
    Converted converted(nif.bytes());
    NifTexture a, b;
    a.readPixelData(converted.nif, singleBlock, "a");
    b.readPixelData(converted.nif, shiftedBlock, "b");
    EXPECT_EQ(levelSizes(a), std::vector<unsigned>{32});
    // A level runs from its offset to the next one, and the last level to the end of the data: 80
    // - 16 = 64 and 96 - 80 = 16.
    EXPECT_EQ(levelSizes(b), (std::vector<unsigned>{64, 16}));
    // The raster starts at the first level, without the filler bytes.
    EXPECT_EQ(rasterBytes(b), Bytes(shifted.pixels.begin() + 16, shifted.pixels.end()));
}

TEST(NifPixelData, BigEndianMipEntry)
{
    // The entry stored as 00 00 01 00 | 00 00 00 80 | 00 00 00 00.
    NifImage image = nifDxtImage(nifDxt1, 256, 128, 1);
    NifWriter nif(true);
    // Built separately so that the stored bytes can be checked before they go into the file.
    // Otherwise a writer and a reader sharing the same wrong order would agree with each other.
    Bytes block = nif.pixelDataBlock(image);
    // The one level entry takes 12 bytes from position 71: width 256, height 128 and offset 0,
    // each as four bytes with the highest first.
    EXPECT_EQ(Bytes(block.begin() + 71, block.begin() + 83), (Bytes{0, 0, 1, 0, 0, 0, 0, 0x80, 0, 0, 0, 0}));
    unsigned index = nif.addBlock("NiPixelData", block);
    Converted converted(nif.bytes());
    NifTexture texture;
    texture.readPixelData(converted.nif, index, "t");
    EXPECT_EQ(texture.width, 256);
    EXPECT_EQ(texture.height, 128);
}

TEST(NifPixelData, PaletteImagesBecome32BitPixels)
{
    for (bool bigEndian : {false, true})
        for (uint32_t format : {nifPalette, nifPaletteAlpha}) {
            SCOPED_TRACE(std::to_string(format) + (bigEndian ? " big-endian" : " little-endian"));
            NifWriter nif(bigEndian);
            std::vector<NifColour> colours = greyPalette(256);
            // Four different values, so that swapped channels cannot go unnoticed as they would
            // with a grey entry. Its alpha of 40 also makes the image translucent.
            colours[1] = {10, 20, 30, 40};
            // The palette goes in first because the pixel data block refers to it by its block
            // index.
            unsigned palette = nif.addPalette(colours);
            // The nine levels from 256 x 256 down to 1 x 1 take 65536 + 16384 + ... + 4 + 1 =
            // 87381 indices, one byte each.
            uint32_t count = nifIndexedByteCount(256, 256, 9);
            Bytes indices(count);
            for (size_t i = 0; i < count; ++i)
                indices[i] = static_cast<uint8_t>(i % 3);
            unsigned block = nif.addPixelData(nifIndexedImage(indices, 256, 256, 9, palette, format));
            Converted converted(nif.bytes());
            NifTexture texture;
            texture.readPixelData(converted.nif, block, "sign");
            EXPECT_EQ(texture.dxtVersion, 0);
            EXPECT_EQ(levelSizes(texture),
                      (std::vector<unsigned>{262144, 65536, 16384, 4096, 1024, 256, 64, 16, 4}));
            // Each index becomes four bytes. A fatal check, because the lines below read up to 4 *
            // count bytes of the raster.
            ASSERT_EQ(texture.raster.count, 4 * count);
            const uint8_t* out = texture.raster.bytes();
            // Index 0 is grey 0, index 1 the entry stored 10, 20, 30, 40 (red first).
            EXPECT_EQ(Bytes(out, out + 12), (Bytes{0, 0, 0, 255, 30, 20, 10, 40, 2, 2, 2, 255}));
            // The last pixel belongs to the 1 x 1 level. Its index is 87380 % 3 = 2, so it is grey
            // 2, which shows that the expansion reaches the end of the last level.
            EXPECT_EQ(Bytes(out + 4 * (count - 1), out + 4 * count), (Bytes{2, 2, 2, 255}));
            // Entry 1 is in use with alpha 40, and both palette formats must report it.
            EXPECT_EQ(texture.hasAlpha, 1);
        }
}

TEST(NifPixelData, PaletteAlphaLooksAtEveryEntryInUse)
{
    // One entry of an otherwise opaque palette is made translucent. It should count up to and
    // including the highest index in the image and be ignored above it: with highest index 7,
    // entry 7 gives alpha and entry 8 does not.
    struct Case {
        const char* what;
        unsigned highestIndex;
        unsigned translucentEntry;
        uint8_t hasAlpha;
    };
    const Case cases[] = {
        {"the highest index itself is translucent", 255, 255, 1},
        {"a middle entry in use", 7, 3, 1},
        {"the highest entry in use", 7, 7, 1},
        {"an entry above the highest index", 7, 8, 0},
        {"only index 0 in use, entry 200 unused", 0, 200, 0},
        {"only index 0 in use and translucent", 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NifWriter nif;
        std::vector<NifColour> colours = greyPalette(256);
        colours[c.translucentEntry].alpha = 0;
        unsigned palette = nif.addPalette(colours);
        // 256 pixels are just enough for the case with highest index 255, where each index occurs
        // once.
        Bytes indices(16 * 16);
        // Cycles through 0 to highestIndex, so no index in that range is left out. With
        // highestIndex 0 the whole image uses entry 0.
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = static_cast<uint8_t>(i % (c.highestIndex + 1));
        unsigned block = nif.addPixelData(nifIndexedImage(indices, 16, 16, 1, palette));
        Converted converted(nif.bytes());
        NifTexture texture;
        texture.readPixelData(converted.nif, block, "t");
        EXPECT_EQ(texture.hasAlpha, c.hasAlpha);
    }
}

TEST(NifPixelData, SixteenEntryPalettes)
{
    NifWriter nif;
    std::vector<NifColour> colours = greyPalette(16);
    // The last entry gets its own colour and alpha, so reading it wrongly or passing it over in
    // the alpha decision shows up.
    colours[15] = {1, 2, 3, 4};
    unsigned palette = nif.addPalette(colours);
    Bytes indices(4 * 4);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint8_t>(i);
    unsigned good = nif.addPixelData(nifIndexedImage(indices, 4, 4, 1, palette));
    // Changed after the good image was added, so only the second block holds the index 16.
    indices[5] = 16; // one past the last entry
    unsigned bad = nif.addPixelData(nifIndexedImage(indices, 4, 4, 1, palette));
    // Kept in a variable because the file is parsed twice, here and again in failureOf.
    Bytes file = nif.bytes();

    Converted converted(file);
    NifTexture texture;
    texture.readPixelData(converted.nif, good, "t");
    const uint8_t* out = texture.raster.bytes();
    // Pixels 14 and 15: a grey entry, then the last entry 1, 2, 3, 4 written as blue, green, red,
    // alpha.
    EXPECT_EQ(Bytes(out + 4 * 14, out + 64), (Bytes{14, 14, 14, 255, 3, 2, 1, 4}));
    EXPECT_EQ(texture.hasAlpha, 1);
    // The bad index matters only when its own block is converted: the good block of the same file
    // came through above.
    EXPECT_EQ(failureOf(file, bad), "palette index 16 used, but the palette has only 16 entries");
}

TEST(NifPixelData, SharedBlocksAreReadFromTheirStartEachTime)
{
    NifWriter nif;
    std::vector<NifColour> colours = greyPalette(256);
    unsigned palette = nif.addPalette(colours);
    // Two pixel blocks with different indices share one palette, so the palette block is read
    // again for each conversion.
    Bytes indices(8 * 8, 5);
    unsigned first = nif.addPixelData(nifIndexedImage(indices, 8, 8, 1, palette));
    unsigned second = nif.addPixelData(nifIndexedImage(Bytes(8 * 8, 9), 8, 8, 1, palette));
    unsigned dxt = nif.addPixelData(nifDxtImage(nifDxt1, 8, 8, 2));
    Converted converted(nif.bytes());
    NifTexture textures[5];
    // Reads first again after second, and dxt twice in a row. Selecting a block keeps its read
    // position, so a conversion that did not rewind the pixel data and the palette would start
    // where the previous one stopped.
    const unsigned blocks[5] = {first, second, first, dxt, dxt};
    for (unsigned i = 0; i < 5; ++i)
        textures[i].readPixelData(converted.nif, blocks[i], "t");
    EXPECT_EQ(rasterBytes(textures[0]), rasterBytes(textures[2]));
    // Every index of the second image is 9 and the palette is grey, so the first byte is 9. The
    // first image would give 5 here.
    EXPECT_EQ(textures[1].raster.bytes()[0], 9);
    EXPECT_EQ(rasterBytes(textures[3]), rasterBytes(textures[4]));
    // 8 x 8 pixels are four DXT1 blocks and 4 x 4 pixels are one, giving 32 and 8 bytes.
    EXPECT_EQ(levelSizes(textures[4]), (std::vector<unsigned>{32, 8}));
}

TEST(NifPixelData, TrueColourImages)
{
    for (uint32_t format : {nifRgb, nifRgba}) {
        SCOPED_TRACE(format);
        NifImage image = nifTrueColourImage(format, 4, 2, 2, 3);
        // Bytes per pixel in the file. The result has four for both formats, so the two sides
        // advance at different steps in the loop below.
        unsigned stored = format == nifRgb ? 3 : 4;
        NifWriter nif;
        unsigned block = nif.addPixelData(image);
        Converted converted(nif.bytes());
        NifTexture texture;
        texture.readPixelData(converted.nif, block, "t");
        EXPECT_EQ(texture.dxtVersion, 0);
        // The levels are 4 x 2 and 2 x 1: 8 + 2 = 10 pixels, or 32 + 8 = 40 bytes.
        EXPECT_EQ(levelSizes(texture), (std::vector<unsigned>{32, 8}));
        ASSERT_EQ(texture.raster.count, 40u);
        for (unsigned p = 0; p < 10; ++p) {
            const uint8_t* in = image.pixels.data() + p * stored;
            const uint8_t* out = texture.raster.bytes() + p * 4;
            // Red and blue change places, and pixels stored without alpha become opaque.
            EXPECT_EQ(Bytes(out, out + 4), (Bytes{in[2], in[1], in[0], stored == 4 ? in[3] : uint8_t(255)})) << p;
        }
        EXPECT_EQ(texture.hasAlpha, format == nifRgba ? 1 : 0);
    }
    // Opaque 32-bit pixels need no alpha.
    NifImage opaque = nifTrueColourImage(nifRgba, 2, 2, 1);
    // Byte 3 of each 4-byte pixel is its alpha.
    for (size_t i = 3; i < opaque.pixels.size(); i += 4)
        opaque.pixels[i] = 255;
    NifWriter nif;
    unsigned block = nif.addPixelData(opaque);
    Converted converted(nif.bytes());
    NifTexture texture;
    texture.readPixelData(converted.nif, block, "t");
    // The format has an alpha channel, but the answer depends on the pixel values: with 255
    // throughout, no alpha is reported.
    EXPECT_EQ(texture.hasAlpha, 0);
}

TEST(NifPixelData, FormatAboveSixIsRejectedBeforeAnythingElse)
{
    NifImage image = nifDxtImage(nifDxt1, 4, 4, 1);
    image.format = 7;
    NifWriter nif;
    unsigned block = nif.addPixelData(image);
    Converted converted(nif.bytes());
    // Declared outside the try block so that its state can be checked after the failure, which
    // failureOf would not allow.
    NifTexture texture;
    try {
        texture.readPixelData(converted.nif, block, "t");
        FAIL();
    } catch (const RsString& failure) {
        EXPECT_STREQ(failure.c_str(), "usuported pixel format");
    }
    // The name is still empty, so the format check has to come before the name is set.
    EXPECT_TRUE(texture.name.empty());
}

TEST(NifPixelData, BrokenBlocksFail)
{
    // build returns a complete file. Most messages quote sizes and positions that follow from the
    // block layout, so a change in the writer can alter them.
    struct Case {
        const char* what;
        std::string message;
        Bytes (*build)();
    };
    // The NiPixelData block is block 0 in every file.
    const Case cases[] = {
        {"no mip levels", "Array index out of bounds: no index 0 in Array with 0 elements",
         [] {
             NifImage image = nifDxtImage(nifDxt1, 4, 4, 1);
             // The size of the texture comes from its first level, so an empty level list fails on
             // index 0.
             image.levels.clear();
             NifWriter nif;
             nif.addPixelData(image);
             return nif.bytes();
         }},
        {"more mip levels than a TXD counts", "the texture t has 256 mip levels: a TXD holds at most 255",
         [] {
             NifImage image = nifDxtImage(nifDxt1, 4, 4, 1);
             // Keeps the real first level and adds 255 more, one above the limit.
             image.levels.resize(256, NifMipmap{0, 0, 8});
             NifWriter nif;
             nif.addPixelData(image);
             return nif.bytes();
         }},
        {"a side wider than a TXD holds", "the texture t is 65536 x 4 pixels: a TXD holds sides of at most 65535",
         [] {
             NifImage image = nifDxtImage(nifDxt1, 4, 4, 1);
             // The smallest width that does not fit in 16 bits. The pixel data stays that of a 4 x
             // 4 image, so the size check must come before any complaint about the data.
             image.levels[0].width = 65536;
             NifWriter nif;
             nif.addPixelData(image);
             return nif.bytes();
         }},
        {"a mip table longer than the block",
         "going outside of buffer, unable to copy 1200 bytes from 99 bytes position 71",
         [] {
             NifWriter nif;
             Bytes block = nif.pixelDataBlock(nifDxtImage(nifDxt1, 4, 4, 1));
             // Changes the low byte of the level count from 1 to 100. At 12 bytes an entry the
             // table would need 1200 bytes from position 71, where 28 are left.
             block[63] = 100; // level count
             nif.addBlock("NiPixelData", block);
             return nif.bytes();
         }},
        {"a pixel byte count beyond the block",
         "going outside of buffer, unable to copy 9 bytes from 99 bytes position 91",
         [] {
             NifWriter nif;
             NifImage image = nifDxtImage(nifDxt1, 4, 4, 1);
             Bytes block = nif.pixelDataBlock(image);
             // The pixels start at 91 and the block ends at 99, so 8 bytes are there and a ninth
             // is not.
             block[83] = 9; // pixel byte count 8 -> 9
             nif.addBlock("NiPixelData", block);
             return nif.bytes();
         }},
        {"DXT level offsets going backwards", "mip level 0 lies outside the pixel data",
         [] {
             NifImage image = nifDxtImage(nifDxt1, 8, 8, 2);
             // Level 1 starts at 32, so level 0 would end one byte before its own start. An
             // unsigned subtraction would turn that into a huge size.
             image.levels[0].offset = 33;
             NifWriter nif;
             nif.addPixelData(image);
             return nif.bytes();
         }},
        {"a DXT level offset past the data", "mip level 1 lies outside the pixel data",
         [] {
             NifImage image = nifDxtImage(nifDxt1, 8, 8, 2);
             // The levels take 32 + 8 = 40 bytes, so 41 starts past the end. The failure names
             // level 1, whose offset is wrong, although level 0 would also run up to 41.
             image.levels[1].offset = 41;
             NifWriter nif;
             nif.addPixelData(image);
             return nif.bytes();
         }},
        {"palette levels needing more indices than stored", "mip level 1 lies outside the pixel data",
         [] {
             NifWriter nif;
             // The levels need 64 + 16 = 80 indices and 79 are stored, so level 1 is one short.
             // The final 1 is the index of the palette block, which is added next.
             nif.addPixelData(nifIndexedImage(Bytes(64 + 15), 8, 8, 2, 1));
             nif.addPalette(greyPalette(256));
             return nif.bytes();
         }},
        {"a palette block that is not kept", "invalide section index",
         [] {
             NifWriter nif;
             // Refers to block 7 in a file with one block, so the failure is the one selectBlock
             // gives.
             nif.addPixelData(nifIndexedImage(Bytes(4), 2, 2, 1, 7));
             return nif.bytes();
         }},
        {"a palette shorter than its entry count",
         "going outside of buffer, unable to copy 1024 bytes from 405 bytes position 5",
         [] {
             NifWriter nif;
             nif.addPixelData(nifIndexedImage(Bytes(4), 2, 2, 1, 1));
             // Declares 256 entries but stores 100: the block has 5 + 100 x 4 = 405 bytes, and 256
             // x 4 = 1024 are asked for.
             nif.addPalette(greyPalette(100), 256);
             return nif.bytes();
         }},
        {"more palette entries than 8-bit indices reach", "palette with 257 entries: 8-bit indices reach only 256",
         [] {
             NifWriter nif;
             nif.addPixelData(nifIndexedImage(Bytes(4), 2, 2, 1, 1));
             nif.addPalette(greyPalette(257));
             return nif.bytes();
         }},
        {"a block too short for its pixel format",
         "offset out of stream: can`t skip 59 byte from position 4",
         [] {
             NifWriter nif;
             Bytes block;
             nif.put32(block, nifDxt1);
             // Leaves the format followed by zeros. Skipping 59 bytes from position 4 should lead
             // to the level count at 63, beyond the 40 bytes here.
             block.resize(40);
             nif.addBlock("NiPixelData", block);
             return nif.bytes();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failureOf(c.build(), 0), c.message);
    }
}
