// Xbox texture natives: DXT, swizzled 32-, 16- and 8-bit and palettised
// rasters written from the storage side by the test writer and read back in
// output form; then the damaged fields the reader must refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/BufferStream.h"
#include "rw/native/XboxNative.h"
#include "tests/support/XboxTxdWriter.h"
#include "texture/ConsoleLayout.h"

using namespace korvel_test;

namespace {

// Checks the Xbox reader against chunks made by the test writer: xboxNoiseTexture makes the stored
// form, xboxNativeChunk wraps it into a native chunk, and readNative plays the caller of
// readXboxNative by taking size and stamp from the 12-byte header and starting the reader behind
// it. The result is compared with xboxExpectedLevel, which works from the same texture. For
// damaged input, failureOf runs the same path and turns a thrown RsString into text. The cut
// argument shortens the stream but not the header values, so a truncated native still declares its
// full size.
NativeRead readNative(const Bytes& chunk, size_t cut = SIZE_MAX)
{
    // The default cut, SIZE_MAX, leaves the chunk whole.
    const size_t n = std::min(cut, chunk.size());
    BufferStream in(static_cast<unsigned>(n), chunk.data());
    const uint32_t size = getU32(chunk, 4), stamp = getU32(chunk, 8);
    in.moveTo(12);
    NativeRead out;
    // The end passed on is the smaller of the declared end and the cut, so it never lies beyond
    // the stream's bytes.
    readXboxNative(in, static_cast<unsigned>(std::min<size_t>(12 + size, n)), stamp, out);
    // The reader stops at the native's extension chunk.
    EXPECT_EQ(getU32(chunk, in.tell()), 3u);
    return out;
}

std::string failureOf(const Bytes& chunk, size_t cut = SIZE_MAX)
{
    try {
        // Another exception type is not caught here and fails the test by itself. The text is
        // copied into the returned string before the caught object goes away.
        readNative(chunk, cut);
    } catch (const RsString& failure) {
        return failure.c_str();
    }
    return "no failure";
}

} // namespace

TEST(XboxNative, MortonMasksInterleaveFromBitZero)
{
    struct Case {
        unsigned width, height;
        uint32_t xMask, yMask;
    };
    // Bits alternate from bit 0, x first, until the shorter side runs out; the longer side takes
    // the rest. For 8 x 2, x needs three bits and y one: x gets bits 0, 2 and 3 (0xD) and y bit 1
    // (0x2). For 256 x 64, twelve bits alternate (0x555 and 0xAAA), then x takes bits 12 and 13,
    // giving 0x3555.
    const Case cases[] = {
        {1, 1, 0, 0},       {4, 4, 0x5, 0xA},   {8, 2, 0xD, 0x2},       {2, 8, 0x1, 0xE},
        {1, 4, 0x0, 0x3},   {16, 1, 0xF, 0x0},  {256, 64, 0x3555, 0xAAA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        uint32_t x, y;
        mortonMasks(c.width, c.height, x, y);
        EXPECT_EQ(x, c.xMask);
        EXPECT_EQ(y, c.yMask);
    }
}

// The way back puts every element where the reader takes it from.
TEST(XboxNative, SwizzleMortonInvertsUnswizzle)
{
    for (unsigned elementBytes : {1u, 2u, 4u}) {
        for (const auto& [w, h] : std::vector<std::pair<unsigned, unsigned>>{{1, 1}, {8, 2}, {2, 16}, {32, 32}}) {
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + " of " + std::to_string(elementBytes));
            Bytes rows(size_t(w) * h * elementBytes), stored(rows.size()), back(rows.size());
            // k * 7 alone would repeat after 256 bytes; k / 251 shifts the later rounds, so byte 0
            // is 0 but byte 256 is 1. Elements swapped between distant places then show up.
            for (size_t k = 0; k < rows.size(); ++k)
                rows[k] = static_cast<uint8_t>(k * 7 + k / 251);
            swizzleMorton(stored.data(), rows.data(), w, h, elementBytes);
            // The last argument is the output row pitch in bytes, here rows packed without
            // padding. A round trip proves that the two functions are inverses, not which order is
            // stored.
            unswizzleMorton(back.data(), stored.data(), w, h, elementBytes, size_t(w) * elementBytes);
            EXPECT_EQ(back, rows);
        }
    }
}

TEST(XboxNative, ReadsEveryRasterKind)
{
    struct Case {
        const char* what;
        uint16_t width, height;
        unsigned depth;
        uint32_t format;
        uint8_t compression;
        unsigned levels;
        PixelFormat output;
    };
    // Compression, when not zero, picks the DXT kind; otherwise format and depth together decide.
    // The palettised rows expect 32-bit output, with alpha for a 0x0500 palette and without for
    // 0x0600. PAL4 comes with one index a byte at depth 8 and two at depth 4. Several chains lack
    // the 0x8000 bit, so the reader must not depend on it for the level count.
    const Case cases[] = {
        {"DXT1 down to 1 x 1", 16, 8, 16, 0x0200, 0x0C, 5, PixelFormat::dxt1},
        {"DXT3 (Xbox's DXT2/3)", 8, 8, 16, 0x0300, 0x0E, 2, PixelFormat::dxt3},
        {"DXT5 (Xbox's DXT4/5)", 32, 4, 16, 0x0300, 0x0F, 1, PixelFormat::dxt5},
        {"C8888 square", 16, 16, 32, 0x0500, 0, 5, PixelFormat::a8r8g8b8},
        {"C8888 wide", 32, 4, 32, 0x8500, 0, 3, PixelFormat::a8r8g8b8},
        {"C8888 tall", 2, 16, 32, 0x0500, 0, 2, PixelFormat::a8r8g8b8},
        {"C888", 8, 8, 32, 0x0600, 0, 1, PixelFormat::x8r8g8b8},
        {"C565 down to 1 x 1", 8, 4, 16, 0x0200, 0, 4, PixelFormat::r5g6b5},
        {"C1555", 4, 4, 16, 0x0100, 0, 1, PixelFormat::a1r5g5b5},
        {"C4444", 16, 2, 16, 0x0300, 0, 2, PixelFormat::a4r4g4b4},
        {"C555", 4, 8, 16, 0x0A00, 0, 1, PixelFormat::x1r5g5b5},
        {"LUM8 with rows under a word", 4, 2, 8, 0x0400, 0, 3, PixelFormat::l8},
        {"PAL8", 16, 8, 8, 0x2500, 0, 2, PixelFormat::a8r8g8b8},
        {"PAL8 of a C888 palette", 8, 8, 8, 0x2600, 0, 1, PixelFormat::x8r8g8b8},
        {"PAL4 a byte", 8, 16, 8, 0x4500, 0, 3, PixelFormat::a8r8g8b8},
        {"PAL4 two a byte", 8, 8, 4, 0x4500, 0, 4, PixelFormat::a8r8g8b8},
        {"PAL4 two a byte, 1 x 1 level", 1, 1, 4, 0x4500, 0, 1, PixelFormat::a8r8g8b8},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new seed for each case gives it different pixels and a different name.
        XboxTxdTexture t = xboxNoiseTexture(c.width, c.height, c.depth, c.format, c.compression, c.levels, seed++);
        t.mask = "m";
        t.hasAlpha = 1;
        const NativeRead read = readNative(xboxNativeChunk(t));
        EXPECT_EQ(read.platform, 5u);
        EXPECT_EQ(read.stamp, 0x350u);
        EXPECT_STREQ(read.name.c_str(), t.name.c_str());
        EXPECT_STREQ(read.mask.c_str(), "m");
        EXPECT_EQ(read.width, c.width);
        EXPECT_EQ(read.height, c.height);
        // Raster format and depth are reported as stored, even where the pixels are expanded: PAL8
        // keeps 0x2500 and 8 while its output is a8r8g8b8.
        EXPECT_EQ(read.rasterFormat, c.format);
        EXPECT_EQ(read.depth, c.depth);
        EXPECT_EQ(read.format, c.output);
        // The level count is asserted because the loop indexes the levels.
        ASSERT_EQ(read.levels.size(), c.levels);
        for (unsigned i = 0; i < c.levels; ++i) {
            SCOPED_TRACE("level " + std::to_string(i));
            EXPECT_EQ(read.levels[i], xboxExpectedLevel(t, i));
        }
    }
}

TEST(XboxNative, TakesAlphaFromTheFlagOrThePalette)
{
    XboxTxdTexture t = xboxNoiseTexture(8, 8, 16, 0x0200, 0x0C, 1, 3);
    EXPECT_FALSE(readNative(xboxNativeChunk(t)).hasAlpha);
    t.hasAlpha = 1;
    EXPECT_TRUE(readNative(xboxNativeChunk(t)).hasAlpha);
    // A palette is translucent when a colour that a pixel shows is.
    t = xboxNoiseTexture(4, 4, 8, 0x2500, 0, 1, 4);
    // Palette entries are four bytes with alpha last, so setting bytes 3, 7, 11 and so on makes
    // the whole palette opaque.
    for (size_t e = 3; e < t.palette.size(); e += 4)
        t.palette[e] = 255;
    EXPECT_FALSE(readNative(xboxNativeChunk(t)).hasAlpha);
    // The entry is found through the first pixel's index, so it is certainly in use; an entry
    // picked freely might not appear among the 16 pixels. An index of 9 would change byte 39.
    t.palette[4 * t.levels[0][0] + 3] = 10;
    EXPECT_TRUE(readNative(xboxNativeChunk(t)).hasAlpha);
    // 32-bit pixels without the flag keep the alpha they hold.
    t = xboxNoiseTexture(4, 4, 32, 0x0500, 0, 2, 5);
    for (Bytes& level : t.levels)
        for (size_t k = 3; k < level.size(); k += 4)
            level[k] = 255;
    EXPECT_FALSE(readNative(xboxNativeChunk(t)).hasAlpha);
    // The transparent pixel sits in level 1 while level 0 stays opaque, so the scan for alpha has
    // to go beyond the first level.
    t.levels[1][3] = 0;
    EXPECT_TRUE(readNative(xboxNativeChunk(t)).hasAlpha);
    t.hasAlpha = 1;
    // With the pixels opaque again, the flag alone must be enough.
    t.levels[1][3] = 255;
    EXPECT_TRUE(readNative(xboxNativeChunk(t)).hasAlpha);
}

TEST(XboxNative, RefusesDamagedFields)
{
    struct Case {
        const char* what;
        XboxTxdTexture texture;
        const char* message;
    };
    // The texture is taken by value, so each case damages its own copy and the shared pal8 and dxt
    // stay intact for the next.
    auto with = [](XboxTxdTexture t, auto change) {
        change(t);
        return t;
    };
    const XboxTxdTexture pal8 = xboxNoiseTexture(8, 8, 8, 0x2500, 0, 2, 5);
    const XboxTxdTexture dxt = xboxNoiseTexture(8, 8, 16, 0x0200, 0x0C, 2, 6);
    // An 8 x 8 raster halves through 8, 4, 2 and 1, so four levels are the most and 5 is refused;
    // 200 would shift a 32-bit side by more than its width, which C++ leaves undefined. The two
    // DXT1 levels take 32 + 8 = 40 bytes, so a third finds nothing left. A PAL4 palette has 32
    // colours, making 31 the last valid index and 32 the first bad one.
    const std::vector<Case> cases = {
        {"compression 0x0D", with(dxt, [](XboxTxdTexture& t) { t.compression = 0x0D; }),
         "the Xbox texture xnoise6 has the unknown compressed format 0x0D"},
        {"C8888 at 16 bits", xboxNoiseTexture(8, 8, 16, 0x0500, 0, 1, 5),
         "the Xbox texture xnoise5 has the unknown raster format 0x0500 at 16 bits per pixel"},
        {"PAL8 at 4 bits", with(pal8, [](XboxTxdTexture& t) { t.depth = 4; }), "unknown raster format 0x2500 at 4 bits"},
        {"PAL8 of C565", with(pal8, [](XboxTxdTexture& t) { t.rasterFormat = 0x2200; }), "unknown raster format 0x2200"},
        {"default format", xboxNoiseTexture(8, 8, 32, 0, 0, 1, 5), "unknown raster format 0x0000"},
        {"swizzled sides not powers of two", with(xboxNoiseTexture(6, 8, 8, 0x2500, 0, 1, 5), [](XboxTxdTexture&) {}),
         "has a swizzled raster of 6 x 8 pixels"},
        {"width 0", with(dxt, [](XboxTxdTexture& t) { t.width = 0; }), "has a raster of 0 x 8 pixels"},
        {"more levels than the sides", with(dxt, [](XboxTxdTexture& t) { t.levelField = 5; }),
         "names 5 levels, more than its 8 x 8 pixels halve through"},
        {"levels past a shift of 32", with(dxt, [](XboxTxdTexture& t) { t.levelField = 200; }),
         "names 200 levels, more than its 8 x 8 pixels halve through"},
        {"more levels than stored", with(dxt, [](XboxTxdTexture& t) { t.levelField = 3; }),
         "has level 2 reaching past the 40 bytes of its levels"},
        {"totalSize past the struct", with(dxt, [](XboxTxdTexture& t) { t.totalSize = 0x1000; t.levels.clear(); }),
         "declares 4096 bytes of levels, more than its struct holds"},
        {"PAL4 index past 32 colours", with(xboxNoiseTexture(4, 4, 8, 0x4500, 0, 1, 7), [](XboxTxdTexture& t) { t.levels[0][5] = 32; }),
         "has a palette index in level 0 beyond its 32 colours"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string failure = failureOf(xboxNativeChunk(c.texture));
        // The messages are searched for as parts, since several cases give just the telling piece
        // of the full text.
        EXPECT_NE(failure.find(c.message), std::string::npos) << failure;
    }
}

// Cut anywhere, a native fails with a message; nothing past the cut is read
// (the sanitizer build watches).
TEST(XboxNative, RefusesEveryTruncation)
{
    const Bytes good = xboxNativeChunk(xboxNoiseTexture(4, 4, 4, 0x4500, 0, 3, 8));
    // The extension chunk (the last 12 bytes) is the caller's.
    for (size_t cut = 12; cut < good.size() - 12; ++cut) {
        SCOPED_TRACE(std::to_string(cut));
        EXPECT_NE(failureOf(good, cut), "no failure");
    }
    // The platform follows two 12-byte headers, the native's and the struct's, so it lies at 24.
    // Changing its low byte from 5 to 8 is enough in little-endian order.
    Bytes bad = good;
    bad[24] = 8; // the platform word
    EXPECT_NE(failureOf(bad).find("is for platform 8, not Xbox"), std::string::npos) << failureOf(bad);
}
