// The texture format vocabulary: every format's name and codes in one table,
// and the bytes of levels at the block edges.
#include <gtest/gtest.h>

#include <cstring>

#include "texture/PixelFormat.h"

// Checks the format functions as pairs of inverses: a table row supplies a format with its
// expected codes, the test maps format to code, and where the code identifies one format it maps
// the code back. The byte counts of levels and the NIF layout codes are then checked from tables
// of their own. The tests share no state, so they can run in any order, and a format added to the
// vocabulary needs its row here to be covered.
TEST(PixelFormat, NamesAndCodes)
{
    struct Case {
        PixelFormat format;
        const char* name;
        unsigned dxtVersion;
        bool alpha;
        uint32_t direct3D;
        // Several formats share a raster value: 0x0200 is both DXT1 and R5G6B5, 0x0300 is DXT2 to
        // DXT5 and A4R4G4B4. The loop therefore checks this column one way only.
        uint32_t raster;
        const char* fourCC; // four bytes
    } cases[] = {
        {PixelFormat::dxt1, "DXT1", 1, false, 0x31545844, 0x0200, "DXT1"},
        {PixelFormat::dxt2, "DXT2", 2, true, 0x32545844, 0x0300, "DXT2"},
        {PixelFormat::dxt3, "DXT3", 3, true, 0x33545844, 0x0300, "DXT3"},
        {PixelFormat::dxt4, "DXT4", 4, true, 0x34545844, 0x0300, "DXT4"},
        {PixelFormat::dxt5, "DXT5", 5, true, 0x35545844, 0x0300, "DXT5"},
        {PixelFormat::a8r8g8b8, "A8R8G8B8", 0, true, 21, 0x0500, "\0\0\0\0"},
        {PixelFormat::x8r8g8b8, "X8R8G8B8", 0, false, 22, 0x0600, "\0\0\0\0"},
        {PixelFormat::r5g6b5, "R5G6B5", 0, false, 23, 0x0200, "\0\0\0\0"},
        {PixelFormat::a1r5g5b5, "A1R5G5B5", 0, true, 25, 0x0100, "\0\0\0\0"},
        {PixelFormat::x1r5g5b5, "X1R5G5B5", 0, false, 24, 0x0A00, "\0\0\0\0"},
        {PixelFormat::a4r4g4b4, "A4R4G4B4", 0, true, 26, 0x0300, "\0\0\0\0"},
        {PixelFormat::l8, "L8", 0, false, 50, 0x0400, "\0\0\0\0"},
        {PixelFormat::a8l8, "A8L8", 0, true, 51, 0x0000, "\0\0\0\0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(pixelFormatName(c.format), c.name);
        EXPECT_EQ(dxtVersionOf(c.format), c.dxtVersion);
        EXPECT_EQ(hasAlphaOf(c.format), c.alpha);
        // Version and alpha flag cannot tell packed formats apart: R5G6B5 and X8R8G8B8 are both 0
        // and false. Only the other formats are expected back from the pair.
        if (!isPacked(c.format)) {
            EXPECT_EQ(pixelFormatOf(c.dxtVersion, c.alpha), c.format);
        }
        EXPECT_EQ(direct3DFormat(c.format), c.direct3D);
        EXPECT_EQ(pixelFormatFromDirect3D(c.direct3D), c.format);
        EXPECT_EQ(rasterFormat(c.format), c.raster);
        // Compared as four raw bytes, since a string comparison would stop at the first zero of
        // the non-DXT rows.
        EXPECT_EQ(0, std::memcmp(ddsFourCC(c.format).value, c.fourCC, 4));
        // The eight non-DXT rows share the all-zero code, so it cannot name one of them and is not
        // looked up.
        if (isDxt(c.format)) {
            EXPECT_EQ(pixelFormatFromDdsFourCC(reinterpret_cast<const uint8_t*>(c.fourCC)), c.format);
        }
    }
    // DXT1 keeps its format whatever the alpha flag says.
    EXPECT_EQ(pixelFormatOf(1, true), PixelFormat::dxt1);
    EXPECT_EQ(pixelFormatOf(6, false), std::nullopt);
    EXPECT_EQ(pixelFormatFromDirect3D(0x36545844), std::nullopt); // "DXT6"
    EXPECT_EQ(pixelFormatFromDirect3D(20), std::nullopt);         // R8G8B8
    EXPECT_EQ(pixelFormatFromDirect3D(direct3DPalette8), std::nullopt);
    EXPECT_EQ(pixelFormatFromDirect3D(0), std::nullopt);

    // Natives without a Direct3D format name their pixels by the raster
    // format's bits 8-11, whatever flags and mipmap bits come with them.
    const std::pair<uint32_t, std::optional<PixelFormat>> rasters[] = {
        {0x0100, PixelFormat::a1r5g5b5}, {0x8200, PixelFormat::r5g6b5},   {0x0300, PixelFormat::a4r4g4b4},
        {0x0400, PixelFormat::l8},       {0x2500, PixelFormat::a8r8g8b8}, {0x4600, PixelFormat::x8r8g8b8},
        {0x0A00, PixelFormat::x1r5g5b5}, {0x0000, std::nullopt},          {0x0700, std::nullopt}, // D16
    };
    // Bits 8-11 alone decide: 0x8200 masked with 0x0F00 leaves 0x0200, so R5G6B5, never DXT1 with
    // the same raster value. 0x0000 gives nothing, although rasterFormat returns it for A8L8. A
    // failure's trace shows the value in decimal, 33280 for 0x8200.
    for (const auto& [raster, format] : rasters) {
        SCOPED_TRACE(raster);
        EXPECT_EQ(pixelFormatFromRaster(raster), format);
    }
    EXPECT_EQ(pixelFormatFromDdsFourCC(reinterpret_cast<const uint8_t*>("DX10")), std::nullopt);
    EXPECT_EQ(pixelFormatFromDdsFourCC(reinterpret_cast<const uint8_t*>("DXT0")), std::nullopt);
}

TEST(PixelFormat, LevelBytes)
{
    struct Case {
        PixelFormat format;
        unsigned width, height;
        // 64 bits wide, because the largest DXT1 case is 2^30 by 2^30 blocks of 8 bytes, which is
        // 2^63. Rounding such a side up to blocks must not wrap either: 0xFFFFFFFF + 3 in 32 bits
        // is 2, which would give no blocks.
        uint64_t bytes;
    } cases[] = {
        {PixelFormat::dxt1, 1, 1, 8},          // a lone pixel takes a whole block
        {PixelFormat::dxt1, 4, 4, 8},
        {PixelFormat::dxt1, 5, 4, 16},         // a partial block column
        {PixelFormat::dxt5, 2, 8, 32},
        {PixelFormat::dxt3, 256, 128, 32768},
        {PixelFormat::a8r8g8b8, 3, 5, 60},
        {PixelFormat::x8r8g8b8, 0, 7, 0},
        {PixelFormat::a8r8g8b8, 65535, 65535, 65535ull * 65535 * 4}, // past 32 bits
        {PixelFormat::dxt1, 0xFFFFFFFFu, 0xFFFFFFFFu, 0x40000000ull * 0x40000000ull * 8},
        // Rows of 16- and 8-bit pixels are padded to whole words.
        {PixelFormat::r5g6b5, 4, 4, 32},
        {PixelFormat::a4r4g4b4, 1, 1, 4},
        {PixelFormat::a1r5g5b5, 3, 2, 16},
        {PixelFormat::l8, 2, 2, 8},
        {PixelFormat::l8, 1, 1, 4},
        {PixelFormat::l8, 86, 18, 88 * 18},
        {PixelFormat::a8l8, 65535, 1, 131072},
    };
    // DXT sides round up to blocks of 4 pixels: 5 x 4 in DXT1 is 2 x 1 blocks of 8 bytes, 16 in
    // all. Padding applies to each row, not to the total: 86 L8 pixels take 88 bytes, times 18
    // rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(pixelFormatName(c.format)) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        EXPECT_EQ(levelBytes(c.format, c.width, c.height), c.bytes);
    }
}

TEST(PixelFormat, NifLayouts)
{
    // RGB, RGBA, palette, palette with alpha, DXT1, DXT3, DXT5.
    const unsigned dxt[] = {0, 0, 0, 0, 1, 3, 5};
    // Zero for the DXT codes, whose size goes by block: DXT1's 8 bytes for 16 pixels are half a
    // byte each.
    const unsigned bytes[] = {3, 4, 1, 1, 0, 0, 0};
    for (unsigned code = 0; code < 7; ++code) {
        SCOPED_TRACE(code);
        std::optional<NifPixelLayout> layout = nifPixelLayout(code);
        // Ends the test on an empty layout, before the lines below dereference it.
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->dxtVersion, dxt[code]);
        EXPECT_EQ(layout->bytesPerPixel, bytes[code]);
        EXPECT_EQ(layout->indexed, code == 2 || code == 3);
    }
    EXPECT_FALSE(nifPixelLayout(7));

    // Writing goes back to the code whose layout reads the same texture.
    for (PixelFormat format : {PixelFormat::dxt1, PixelFormat::dxt2, PixelFormat::dxt3, PixelFormat::dxt4,
                               PixelFormat::dxt5, PixelFormat::a8r8g8b8, PixelFormat::x8r8g8b8, PixelFormat::r5g6b5,
                               PixelFormat::l8}) {
        SCOPED_TRACE(pixelFormatName(format));
        std::optional<uint32_t> code = nifPixelFormatCode(format);
        // No layout above has DXT version 2 or 4, so those formats must yield no code, and neither
        // must packed ones.
        ASSERT_EQ(code.has_value(),
                  format != PixelFormat::dxt2 && format != PixelFormat::dxt4 && !isPacked(format));
        if (code) {
            EXPECT_EQ(nifPixelLayout(*code)->dxtVersion, dxtVersionOf(format));
            EXPECT_FALSE(nifPixelLayout(*code)->indexed);
        }
    }
}
