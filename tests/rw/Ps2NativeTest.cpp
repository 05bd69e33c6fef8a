// PS2 texture natives: every raster kind the games' PS2 TXDs and their
// relatives hold, written from the storage side by the test writer and read
// back as pixels; then the damaged fields the reader must refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/BufferStream.h"
#include "rw/native/Ps2Native.h"
#include "tests/support/Ps2TxdWriter.h"

using namespace korvel_test;

namespace {

NativeRead readNative(const Bytes& chunk, size_t cut = SIZE_MAX)
{
    const size_t n = std::min(cut, chunk.size());
    BufferStream in(static_cast<unsigned>(n), chunk.data());
    const uint32_t size = getU32(chunk, 4), stamp = getU32(chunk, 8);
    in.moveTo(12);
    NativeRead out;
    readPs2Native(in, static_cast<unsigned>(std::min<size_t>(12 + size, n)), stamp, out);
    // The reader stops at the native's extension chunk.
    EXPECT_EQ(getU32(chunk, in.tell()), 3u);
    return out;
}

std::string failureOf(const Bytes& chunk, size_t cut = SIZE_MAX)
{
    try {
        readNative(chunk, cut);
    } catch (const RsString& failure) {
        return failure.c_str();
    }
    return "no failure";
}

void expectLevels(const Ps2TxdTexture& t, const NativeRead& read)
{
    ASSERT_EQ(read.levels.size(), t.levels.size());
    for (unsigned i = 0; i < t.levels.size(); ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        EXPECT_EQ(read.levels[i], ps2ExpectedPixels(t, i));
    }
}

constexpr uint32_t pal4C8888 = 0x4504, pal8C8888 = 0x2504, pal8C1555 = 0x2104, pal4C1555 = 0x4104,
                   pal8C888 = 0x2604, c8888 = 0x0504, c888 = 0x0604, c1555 = 0x0104;

} // namespace

TEST(Ps2Native, ReadsEveryRasterKind)
{
    struct Case {
        const char* what;
        uint32_t width, height;
        unsigned depth;
        uint32_t format;
        unsigned levels;
        unsigned layout;
        uint32_t stamp;
    };
    const Case cases[] = {
        // San Andreas: swizzled PAL4 with a three-row CLUT, swizzled PAL8.
        {"PAL4 mipmapped", 64, 32, 4, pal4C8888, 3, 2, 0x1803FFFF},
        {"PAL4 4 x 4 in a 32 x 4 rectangle", 4, 4, 4, pal4C8888, 1, 2, 0x1803FFFF},
        {"PAL8 8 x 8 in a 16 x 8 rectangle", 8, 8, 8, pal8C8888, 1, 2, 0x1803FFFF},
        {"PAL8 down to 1 x 1", 128, 32, 8, pal8C8888, 8, 2, 0x1803FFFF},
        {"PAL8 tall", 16, 128, 8, pal8C8888, 5, 2, 0x1803FFFF},
        {"PAL8 opaque palette", 32, 32, 8, pal8C888, 2, 2, 0x1803FFFF},
        {"PAL8 16-bit CLUT", 32, 16, 8, pal8C1555, 2, 2, 0x1803FFFF},
        {"PAL4 16-bit CLUT", 32, 16, 4, pal4C1555, 2, 2, 0x1803FFFF},
        // RenderWare 3.1.0.0: 4-bit levels unswizzled, two-row CLUT.
        {"PAL4 of 3.1.0.0", 64, 64, 4, pal4C8888, 4, 2, 0x00000310},
        {"PAL8 of 3.1.0.0", 64, 64, 8, pal8C8888, 4, 2, 0x00000310},
        // Without GS packets: layout 0 swizzles nothing, layout 1 8-bit levels.
        {"PAL8 layout 0", 32, 16, 8, pal8C8888, 3, 0, 0x0C02FFFF},
        {"PAL8 layout 1", 32, 16, 8, pal8C8888, 3, 1, 0x0C02FFFF},
        {"PAL4 layout 1", 32, 16, 4, pal4C8888, 3, 1, 0x0C02FFFF},
        {"C8888 mipmapped", 16, 8, 32, c8888, 5, 2, 0x1803FFFF},
        {"C8888 1 x 1", 1, 1, 32, c8888, 1, 2, 0x1803FFFF},
        // 512 KiB: more quadwords than the IMAGE tag's 15 bits count.
        {"C8888 of 512 KiB", 512, 256, 32, c8888, 2, 2, 0x1803FFFF},
        {"C888 at 24 bits", 8, 4, 24, c888, 3, 2, 0x1803FFFF},
        {"C888 at 32 bits", 8, 4, 32, c888, 2, 2, 0x1803FFFF},
        {"C1555", 8, 8, 16, c1555, 4, 2, 0x1803FFFF},
        {"C1555 layout 0", 2, 2, 16, c1555, 2, 0, 0x1803FFFF},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ps2TxdTexture t = ps2NoiseTexture(c.width, c.height, c.depth, c.format, c.levels, seed++);
        t.layout = c.layout;
        t.stamp = c.stamp;
        t.mask = "maskname";
        t.filterFlags = 0x1106;
        const NativeRead read = readNative(ps2NativeChunk(t));
        EXPECT_EQ(read.platform, 0x00325350u);
        EXPECT_EQ(read.stamp, c.stamp);
        EXPECT_STREQ(read.name.c_str(), t.name.c_str());
        EXPECT_STREQ(read.mask.c_str(), "maskname");
        EXPECT_EQ(read.filterFlags, 0x1106u);
        EXPECT_EQ(read.width, c.width);
        EXPECT_EQ(read.height, c.height);
        EXPECT_EQ(read.depth, c.depth);
        EXPECT_EQ(read.rasterFormat, c.format);
        const bool opaque = (c.format & 0x0F00) == 0x0600;
        EXPECT_EQ(read.format, opaque ? PixelFormat::x8r8g8b8 : PixelFormat::a8r8g8b8);
        expectLevels(t, read);
    }
}

// The GS packet tells how a level was sent; where it and the layout rule part
// ways (a 3.1.0.0 file with swizzled 4-bit levels, or a newer one without),
// the packet is followed.
TEST(Ps2Native, FollowsTheLevelPacketOverTheRule)
{
    for (const bool swizzled : {true, false}) {
        SCOPED_TRACE(swizzled ? "swizzled 3.1.0.0" : "unswizzled 3.6.0.3");
        Ps2TxdTexture t = ps2NoiseTexture(64, 32, 4, pal4C8888, 3, 7);
        t.stamp = swizzled ? 0x00000310 : 0x1803FFFF;
        t.swizzled = swizzled;
        expectLevels(t, readNative(ps2NativeChunk(t)));
    }
}

TEST(Ps2Native, WidensHalfScaleAlphaAndFlagsTranslucency)
{
    struct Case {
        uint8_t alpha;  // stored, 0..128 (above 128 clamps)
        uint8_t widened;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {64, 127}, {127, 253}, {128, 255}, {200, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.alpha));
        Ps2TxdTexture t;
        t.width = 2;
        t.height = 1;
        t.depth = 32;
        t.rasterFormat = c8888;
        t.levels = {{10, 20, 30, c.alpha, 40, 50, 60, 128}};
        const NativeRead read = readNative(ps2NativeChunk(t));
        EXPECT_EQ(read.levels[0], Bytes({30, 20, 10, c.widened, 60, 50, 40, 255}));
        EXPECT_EQ(read.hasAlpha, c.widened != 255);
    }
    // A palette's alpha is widened the same way.
    Ps2TxdTexture t = ps2NoiseTexture(16, 16, 8, pal8C8888, 1, 3);
    for (size_t e = 3; e < t.palette.size(); e += 4)
        t.palette[e] = 128;
    NativeRead read = readNative(ps2NativeChunk(t));
    EXPECT_FALSE(read.hasAlpha);
    t.palette[4 * t.levels[0][5] + 3] = 64;
    read = readNative(ps2NativeChunk(t));
    EXPECT_TRUE(read.hasAlpha);
    EXPECT_EQ(read.levels[0][4 * 5 + 3], 127);
}

// One texture has 288 bytes after its last level: the palette is found at
// pixelSize, not behind the last level.
TEST(Ps2Native, FindsThePaletteAtPixelSize)
{
    Ps2TxdTexture t = ps2NoiseTexture(32, 32, 8, pal8C8888, 2, 11);
    t.padding = 288;
    expectLevels(t, readNative(ps2NativeChunk(t)));
}

TEST(Ps2Native, RefusesDamagedFields)
{
    struct Case {
        const char* what;
        size_t offset; // of the 32-bit field changed, from the raster header
        bool inData;   // or from the raster data (the first level's GS packet)
        uint32_t value;
        const char* message;
    };
    // A swizzled 16 x 8 PAL8 texture of two levels; offsets inside its header
    // and its first level's GS packet.
    const Case cases[] = {
        {"raster format C565", 12, false, 0x2204, "the PS2 texture tex has the unknown raster format 0x2204 at 8 bits"},
        {"PAL8 at 4 bits", 8, false, 4, "has the unknown raster format 0x2504 at 4 bits per pixel"},
        {"no pixel format", 12, false, 0x2004, "unknown raster format 0x2004"},
        {"both palette flags", 12, false, 0x6504, "unknown raster format 0x6504"},
        {"width 0", 0, false, 0, "has a raster of 0 x 8 pixels"},
        {"height past 65535", 4, false, 0x10000, "has a raster of 16 x 65536 pixels"},
        {"layout 3", 14, false, 0x00032504, "has the unknown raster layout version 3"},
        {"pixelSize past the data", 48, false, 0x10000, "declares"},
        {"paletteSize past the data", 52, false, 0x10000, "declares"},
        {"palette cut short", 52, false, 0x50 + 1000, "has a palette of 1080 bytes, too few for 256 entries"},
        {"more levels than stored", 28, false, 3 << 2, "ends its levels before the GS packet of level 2"},
        {"more levels than the sides", 28, false, 7 << 2, "names 8 levels, more than its 16 x 8 pixels halve through"},
        {"TRXREG register", 40, true, 0x50, "has a malformed GS packet before level 0"},
        {"IMAGE tag flag", 68, true, 0, "has a malformed GS packet before level 0"},
        {"transfer width", 32, true, 5, "sends level 0 as 5 pixels wide, which fits no layout of the level"},
        {"texel quadwords too few", 64, true, (1u << 15) | 7, "sends 112 bytes for level 0, too few"},
        {"texel quadwords too many", 64, true, (1u << 15) | 0x7FFF, "has level 0 reaching past"},
    };
    Ps2TxdTexture t = ps2NoiseTexture(16, 8, 8, pal8C8888, 2, 5);
    t.name = "tex";
    Ps2NativeLayout layout;
    const Bytes good = ps2NativeChunk(t, &layout);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bad = good;
        const size_t at = (c.inData ? layout.data : layout.rasterHeader) + c.offset;
        if (c.offset == 12 || c.offset == 14) {
            // The 16-bit raster format and layout share a word.
            const uint32_t word = getU32(bad, layout.rasterHeader + 12);
            const uint32_t v = c.offset == 12 ? (word & 0xFFFF0000u) | c.value : c.value;
            for (int k = 0; k < 4; ++k)
                bad[layout.rasterHeader + 12 + k] = static_cast<uint8_t>(v >> (8 * k));
        } else {
            for (int k = 0; k < 4; ++k)
                bad[at + k] = static_cast<uint8_t>(c.value >> (8 * k));
        }
        EXPECT_NE(failureOf(bad).find(c.message), std::string::npos) << failureOf(bad);
    }
}

// Cut anywhere, a native fails with a message; nothing past the cut is read
// (the sanitizer build watches).
TEST(Ps2Native, RefusesEveryTruncation)
{
    const Ps2TxdTexture t = ps2NoiseTexture(8, 8, 4, pal4C8888, 2, 9);
    const Bytes good = ps2NativeChunk(t);
    // The extension chunk is the caller's: the native reads whole without it.
    const size_t extension = good.size() - 28;
    for (size_t cut = 12; cut < extension; ++cut) {
        SCOPED_TRACE(std::to_string(cut));
        EXPECT_NE(failureOf(good, cut), "no failure");
    }
}

TEST(Ps2Native, RefusesAnotherPlatformOrChunk)
{
    Ps2TxdTexture t = ps2NoiseTexture(8, 8, 8, pal8C8888, 1, 2);
    Bytes bad = ps2NativeChunk(t);
    bad[24] = 'X'; // the struct's platform word
    EXPECT_NE(failureOf(bad).find("is for platform"), std::string::npos) << failureOf(bad);
    bad = ps2NativeChunk(t);
    bad[32] = 1; // the name string chunk's type
    EXPECT_NE(failureOf(bad).find("holds a chunk of type 1 where its name belongs"), std::string::npos)
        << failureOf(bad);
}
