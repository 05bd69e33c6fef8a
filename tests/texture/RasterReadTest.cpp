// Reading true-colour and index rasters, and expanding indices into pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/BufferStream.h"
#include "texture/RasterTexture.h"

namespace {

// Reads rasters from in-memory streams and turns index rasters into pixel streams through a
// palette. The helpers build the input: a stream over given bytes, and a palette whose entries can
// be told apart. The reading tests size a raster, set its flags and only then call readContent,
// since the flags decide how the stored bytes are interpreted. The expanding tests fill indices
// directly and check the output bytes, the rewound position, and that a refused palette leaves the
// output stream untouched.
BufferStream streamOf(const std::vector<uint8_t>& bytes)
{
    return BufferStream(static_cast<unsigned>(bytes.size()), bytes.data());
}

std::vector<uint8_t> contents(const IndexRaster& raster) { return {raster.begin(), raster.end()}; }

// Entry i holds i, i + 1, i + 2 and 255 - i, so the four bytes of an entry tell which index was
// looked up. The casts wrap: entry 255 is 255, 0, 1, 0. Up to 256 entries no two are alike.
PixelRaster paletteOf(unsigned entries)
{
    PixelRaster palette(entries);
    for (unsigned i = 0; i < entries; ++i)
        palette.data[i] = RsPixel{static_cast<uint8_t>(i), static_cast<uint8_t>(i + 1), static_cast<uint8_t>(i + 2),
                                  static_cast<uint8_t>(255 - i)};
    return palette;
}

} // namespace

TEST(PixelRaster, ReadingSwapsRedAndBlueAndRescalesHalfScaleAlpha)
{
    // Stored alpha -> alpha after reading. 128 is opaque; larger values do
    // not occur in real files and are clamped to opaque.
    const std::pair<uint8_t, uint8_t> alphas[] = {{0, 0},     {64, 127},  {127, 253}, {128, 255},
                                                  {129, 255}, {200, 255}, {255, 255}};
    // The expected values follow stored * 255 / 128, rounded down and capped at 255: 64 gives
    // 127.5 and so 127, and 127 gives 253.
    std::vector<uint8_t> bytes;
    for (auto [stored, expected] : alphas) {
        (void)expected;
        bytes.insert(bytes.end(), {10, 20, 30, stored});
    }
    // The red and blue exchange must happen with either flag value; only the alpha depends on
    // scaleAlpha.
    for (uint8_t scale : {0, 1}) {
        SCOPED_TRACE(scale ? "scaleAlpha" : "plain");
        BufferStream in = streamOf(bytes);
        PixelRaster raster(7);
        raster.scaleAlpha = scale;
        raster.readContent(in);
        // Seven pixels of 4 bytes each: the read must consume exactly the raster's own bytes.
        EXPECT_EQ(in.tell(), 28u);
        for (unsigned i = 0; i < 7; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(raster.data[i].blue, 30);
            EXPECT_EQ(raster.data[i].green, 20);
            EXPECT_EQ(raster.data[i].red, 10);
            EXPECT_EQ(raster.data[i].alpha, scale ? alphas[i].second : alphas[i].first);
        }
    }
}

TEST(IndexRaster, PackedAndSwizzledIndices)
{
    struct Case {
        const char* what;
        uint8_t packed4, swizzled;
        // Packed rows have two indices for each stored byte: 0x21 gives 1, then 2. In the
        // exchange, 0x08 and 0x10 trade places and 0x09 becomes 0x11, while 0x1F and 0xE7 stay, as
        // their bits 3 and 4 are equal. The packed 0x18 gives 8 and 1; exchanging bits after
        // unpacking would turn the 8 into 16, outside a 16-entry palette.
        std::vector<uint8_t> stored, indices;
    };
    const Case cases[] = {
        {"4-bit, low nibble first", 1, 0, {0x21, 0xF0}, {1, 2, 0, 15}},
        {"4-bit ignores the exchange", 1, 1, {0x21, 0x18}, {1, 2, 8, 1}},
        {"8-bit exchange of bits 3 and 4", 0, 1, {0x08, 0x10, 0x1F, 0xE7, 0x09, 0x18, 0x00}, {0x10, 0x08, 0x1F, 0xE7, 0x11, 0x18, 0x00}},
        {"8-bit as stored", 0, 0, {0x08, 0x10}, {0x08, 0x10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BufferStream in = streamOf(c.stored);
        // The raster is sized in stored bytes, also for packed data, so a packed read has to
        // double its count.
        IndexRaster raster(static_cast<unsigned>(c.stored.size()));
        raster.packed4 = c.packed4;
        raster.swizzled = c.swizzled;
        raster.readContent(in);
        EXPECT_EQ(contents(raster), c.indices);
        EXPECT_EQ(raster.paletteSize(), c.packed4 ? 16u : 256u);
    }
}

TEST(Rasters, EmptyRastersReadNothing)
{
    // The stream has bytes to offer, so a read that ignored the zero count would move the
    // position.
    BufferStream in = streamOf({1, 2, 3, 4});
    PixelRaster pixels;
    pixels.scaleAlpha = 1;
    pixels.readContent(in);
    IndexRaster indices;
    indices.packed4 = 1;
    indices.readContent(in);
    EXPECT_EQ(in.tell(), 0u);
    EXPECT_EQ(pixels.count, 0u);
    EXPECT_EQ(indices.count, 0u);
}

TEST(TexRasterStream, ExpandIndexedLooksUpEveryIndex)
{
    for (uint8_t packed : {0, 1}) {
        SCOPED_TRACE(packed ? "16 entries" : "256 entries");
        IndexRaster indices(4);
        indices.packed4 = packed;
        // Includes the first entry, the last one of a 16-entry palette, and a repeat. Index 3 must
        // give 3, 4, 5, 252 both times.
        const uint8_t values[] = {3, 0, 15, 3};
        std::memcpy(indices.data, values, 4);
        PixelRaster palette = paletteOf(packed ? 16 : 256);
        TexRasterStream out;
        out.expandIndexed(indices, palette);
        // Four indices become four pixels of 4 bytes.
        ASSERT_EQ(out.count, 16u);
        // The stream must be back at its start, so that the caller can read the pixels without
        // moving it first.
        EXPECT_EQ(out.tell(), 0u);
        for (unsigned i = 0; i < 4; ++i) {
            uint8_t v = values[i];
            EXPECT_EQ(std::vector<uint8_t>(out.bytes() + 4 * i, out.bytes() + 4 * i + 4),
                      (std::vector<uint8_t>{v, static_cast<uint8_t>(v + 1), static_cast<uint8_t>(v + 2),
                                            static_cast<uint8_t>(255 - v)}));
        }
    }
}

TEST(TexRasterStream, ExpandIndexedWithoutIndicesLeavesAnEmptyRewoundStream)
{
    // Starts with old content and its position at the end, so both the count and the position have
    // to be reset even though there is nothing to expand.
    TexRasterStream out(8);
    out.moveTo(8);
    out.expandIndexed(IndexRaster(), paletteOf(256));
    EXPECT_EQ(out.count, 0u);
    EXPECT_EQ(out.tell(), 0u);
}

TEST(TexRasterStream, ExpandIndexedRefusesAPaletteOfTheWrongLength)
{
    struct Case {
        uint8_t packed4;
        unsigned entries;
        const char* message;
    };
    // Each message gives the palette's length, then the length the indices need. 65536 is there
    // because its low 16 bits are zero, so a length cut to 16 bits would be reported wrongly.
    const Case cases[] = {{0, 255, "255, 256"}, {0, 16, "16, 256"}, {1, 256, "256, 16"}, {0, 65536, "65536, 256"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        IndexRaster indices(2);
        indices.packed4 = c.packed4;
        // Index 0 exists in all these palettes, so it is the length alone that causes the refusal.
        indices.data[0] = indices.data[1] = 0;
        TexRasterStream out(4, "abcd");
        out.moveTo(2);
        try {
            out.expandIndexed(indices, paletteOf(c.entries));
            ADD_FAILURE() << "expected a failure";
        } catch (const RsString& failure) {
            EXPECT_STREQ(failure.c_str(), c.message);
        }
        // The stream is left as it was.
        EXPECT_EQ(std::string(out.data, out.count), "abcd");
        // Content and position can only survive if the length is checked before the stream is
        // resized or rewound.
        EXPECT_EQ(out.tell(), 2u);
    }
}
