// The Manhunt 2 reader on Wii dictionaries made by the test writer: CMPR
// moved into DXT1 without re-encoding, CMPR with an IA8 alpha image, the other
// GX formats, the frame's big-endian quirks, and the failures of damaged
// files.
#include <gtest/gtest.h>

#include <functional>

#include "core/BufferStream.h"
#include "formats/manhunt2/Tcdt.h"
#include "texture/Decode.h"
#include "tests/support/Mh2ConsoleWriter.h"
#include "tests/support/Mh2Load.h"

using namespace korvel_test;

namespace {

// Builds Wii dictionaries in memory, loads them through Tcdt and compares the result with bytes
// worked out apart from the reader. A list of WiiTexture goes through writeWii, and cmprImage and
// gxImage hand back, through their last argument, the level data from which the expected raster is
// built. Pixels start at dataOffset() in the raster, so comparisons begin there and run to its
// end. The failure test takes another path: it patches one good file at the offsets the writer
// reports in Mh2FrameLayout and compares the exact message of each load.
Bytes rasterOf(const Mh2Texture& t)
{
    return Bytes(t.raster.bytes() + t.dataOffset(), t.raster.bytes() + t.raster.count);
}

// Copied into a vector so that one EXPECT_EQ checks both the number of levels and each size.
std::vector<unsigned> levelSizes(const Mh2Texture& t) { return {t.mipSizes.begin(), t.mipSizes.end()}; }

// Halves once per level but stops at 1, since a long side goes on shrinking after the short one
// has reached 1: side(8, 4) is 1, not 0.
uint32_t side(uint32_t s, unsigned level) { return std::max(1u, s >> level); }

// A DXT1 level decoded, as blue, green, red, alpha.
Bytes decodedDxt1(const Bytes& blocks, uint32_t w, uint32_t h)
{
    const RgbaImage image = decodePixels(PixelFormat::dxt1, w, h, blocks.data(), static_cast<unsigned>(blocks.size()),
                                         "test");
    Bytes bgra(image.pixels.size());
    // The decoder gives red first while the 32-bit rasters are compared with blue first, so bytes
    // 0 and 2 of each pixel change places.
    for (size_t i = 0; i < bgra.size(); i += 4) {
        bgra[i] = image.pixels[i + 2];
        bgra[i + 1] = image.pixels[i + 1];
        bgra[i + 2] = image.pixels[i];
        bgra[i + 3] = image.pixels[i + 3];
    }
    return bgra;
}

} // namespace

TEST(Mh2Wii, CmprBecomesTheSameDxt1Blocks)
{
    struct Shape {
        uint32_t width, height;
        unsigned levels;
    };
    // A CMPR tile covers 8 x 8 pixels with four DXT1 blocks, so the shapes differ in how they fill
    // tiles. 64 x 64 with 7 levels goes down to 1 x 1, 256 x 256 with 8 stops at 2 x 2, 2 x 2 is
    // smaller than one block, and 4 x 128 uses only the left half of each tile.
    const Shape shapes[] = {{64, 64, 7}, {256, 256, 8}, {16, 8, 3}, {2, 2, 1}, {8, 32, 6}, {4, 128, 8}};
    std::vector<WiiTexture> textures;
    std::vector<std::vector<Bytes>> dxt1(std::size(shapes));
    for (size_t i = 0; i < std::size(shapes); ++i) {
        WiiTexture t;
        t.name = "cmpr" + std::to_string(i);
        t.colour = cmprImage(shapes[i].width, shapes[i].height, shapes[i].levels, 60 + static_cast<unsigned>(i),
                             &dxt1[i]);
        textures.push_back(t);
    }
    const Bytes plain = writeWii(textures, true);
    // The same dictionary is loaded bare and wrapped, and both must pass the same checks.
    for (const Bytes& file : {plain, wrapMh2z(plain)}) {
        Tcdt tcdt;
        loadTcdt(tcdt, file);
        EXPECT_EQ(tcdt.platform, Mh2Platform::wii);
        EXPECT_TRUE(tcdt.notices.empty());
        ASSERT_EQ(tcdt.count, textures.size());
        for (size_t i = 0; i < textures.size(); ++i) {
            const Mh2Texture& t = tcdt.data[i];
            SCOPED_TRACE(textures[i].name);
            EXPECT_STREQ(t.name.c_str(), textures[i].name.c_str());
            EXPECT_EQ(t.width, shapes[i].width);
            EXPECT_EQ(t.height, shapes[i].height);
            EXPECT_EQ(t.dxtVersion, 1);
            EXPECT_EQ(t.hasAlpha, 0);
            // The levels lie back to back, largest first, with no tile padding left. For 16 x 8
            // with 3 levels that is 8, 2 and 1 blocks of 8 bytes: sizes 64, 16 and 8, together 88
            // bytes.
            Bytes all;
            std::vector<unsigned> sizes;
            for (const Bytes& level : dxt1[i]) {
                all.insert(all.end(), level.begin(), level.end());
                sizes.push_back(static_cast<unsigned>(level.size()));
            }
            EXPECT_EQ(levelSizes(t), sizes);
            EXPECT_EQ(rasterOf(t), all);
        }
    }
}

TEST(Mh2Wii, CmprExampleBlockDecodesToItsColours)
{
    // F8 00 00 1F 1B 1B 1B 1B: red and blue end points, each row indices
    // 0, 1, 2, 3 from the left.
    WiiTexture t;
    t.name = "example";
    t.colour.format = GxFormat::cmpr;
    t.colour.width = t.colour.height = 4;
    // A tile is 32 bytes even for a 4 x 4 image. Only its first 8 bytes are the image's block; the
    // other 24 are padding and must not reach the raster.
    Bytes tile(32, 0);
    const uint8_t block[8] = {0xF8, 0x00, 0x00, 0x1F, 0x1B, 0x1B, 0x1B, 0x1B};
    std::copy(block, block + 8, tile.begin());
    t.colour.levels = {tile};
    Tcdt tcdt;
    loadTcdt(tcdt, writeWii({t}));
    const Bytes dxt1 = rasterOf(tcdt.data[0]);
    // Each 16-bit end point swaps its bytes, F8 00 to 00 F8. GX keeps the leftmost pixel in the
    // high bits and DXT1 in the low bits, so the four 2-bit indices of a row are reversed: 0x1B is
    // 00 01 10 11 and becomes 11 10 01 00, which is 0xE4.
    EXPECT_EQ(dxt1, Bytes({0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4}));
    const Bytes pixels = decodedDxt1(dxt1, 4, 4);
    // The first end point is the larger number, so the block has four opaque colours: red, blue,
    // two thirds red with one third blue (170 and 85), and the reverse.
    EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + 16), Bytes({0, 0, 255, 255, 255, 0, 0, 255, 85, 0, 170, 255, 170, 0, 85, 255}));
}

TEST(Mh2Wii, CmprWithAnAlphaImage)
{
    struct Shape {
        uint32_t width, height;
        unsigned levels;
        uint32_t alphaWidth, alphaHeight;
        unsigned alphaLevels;
    };
    // The same size, and a smaller alpha image with fewer levels (scaled by
    // nearest neighbour; past its last level, its last level serves).
    const Shape shapes[] = {{16, 8, 3, 16, 8, 3}, {32, 32, 6, 8, 8, 2}, {8, 8, 1, 16, 4, 1}};
    for (const Shape& s : shapes) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " alpha " +
                     std::to_string(s.alphaWidth) + "x" + std::to_string(s.alphaHeight));
        WiiTexture t;
        t.name = "alpha";
        std::vector<Bytes> dxt1, alphaSource;
        t.colour = cmprImage(s.width, s.height, s.levels, 70, &dxt1);
        t.alpha = gxImage(GxFormat::ia8, s.alphaWidth, s.alphaHeight, s.alphaLevels, 71, &alphaSource);
        Tcdt tcdt;
        loadTcdt(tcdt, writeWii({t}));
        const Mh2Texture& out = tcdt.data[0];
        // DXT1 cannot hold 8-bit alpha, so a texture with an alpha image comes out as 32-bit
        // pixels, with dxtVersion 0.
        EXPECT_EQ(out.dxtVersion, 0);
        EXPECT_EQ(out.hasAlpha, 1);
        Bytes expected;
        std::vector<unsigned> sizes;
        for (unsigned i = 0; i < s.levels; ++i) {
            const uint32_t w = side(s.width, i), h = side(s.height, i);
            // The colour comes from the decoded DXT1 level; its alpha bytes are then overwritten
            // in the loop below.
            Bytes level = decodedDxt1(dxt1[i], w, h);
            // With 6 colour levels and 2 alpha levels, levels 2 to 5 all use alpha level 1, which
            // is 4 x 4.
            const unsigned a = std::min(i, s.alphaLevels - 1);
            const uint32_t aw = side(s.alphaWidth, a), ah = side(s.alphaHeight, a);
            const Bytes alpha = gxExpected(GxFormat::ia8, alphaSource[a], aw, ah);
            // Multiplying before dividing keeps the integer scaling exact: for 8 x 8 colour over
            // 16 x 4 alpha, pixel (5, 5) takes alpha pixel (10, 2). The value is read at byte 2, a
            // colour byte of the IA8 pixel, and not at its own alpha in byte 3.
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x)
                    level[(y * w + x) * 4 + 3] = alpha[((y * ah / h) * aw + x * aw / w) * 4 + 2];
            expected.insert(expected.end(), level.begin(), level.end());
            sizes.push_back(w * h * 4);
        }
        EXPECT_EQ(levelSizes(out), sizes);
        EXPECT_EQ(rasterOf(out), expected);
    }
}

TEST(Mh2Wii, OtherGxFormatsBecome32BitPixels)
{
    const GxFormat formats[] = {GxFormat::i4,     GxFormat::i8,     GxFormat::ia4,  GxFormat::ia8,
                                GxFormat::rgb565, GxFormat::rgb5a3, GxFormat::rgba8};
    std::vector<WiiTexture> textures;
    std::vector<std::vector<Bytes>> sources(std::size(formats));
    for (size_t i = 0; i < std::size(formats); ++i) {
        WiiTexture t;
        t.name = "gx" + std::to_string(static_cast<unsigned>(formats[i]));
        // The levels are 32 x 8, 16 x 4, 8 x 2 and 4 x 1. The last two fill only part of a tile in
        // each of these formats, so the reader has to drop the padding.
        t.colour = gxImage(formats[i], 32, 8, 4, 80 + static_cast<unsigned>(i), &sources[i]);
        textures.push_back(t);
    }
    Tcdt tcdt;
    loadTcdt(tcdt, writeWii(textures));
    for (size_t i = 0; i < textures.size(); ++i) {
        SCOPED_TRACE(textures[i].name);
        const Mh2Texture& out = tcdt.data[i];
        Bytes expected;
        for (unsigned level = 0; level < 4; ++level) {
            const Bytes pixels = gxExpected(formats[i], sources[i][level], side(32, level), side(8, level));
            expected.insert(expected.end(), pixels.begin(), pixels.end());
        }
        EXPECT_EQ(out.dxtVersion, 0);
        EXPECT_EQ(rasterOf(out), expected);
        // The flag follows the pixels, not the format: a format able to carry alpha still gives 0
        // if byte 3 is 255 in each pixel of every level.
        bool translucent = false;
        for (size_t p = 3; p < expected.size(); p += 4)
            translucent = translucent || expected[p] != 255;
        EXPECT_EQ(out.hasAlpha, translucent ? 1 : 0);
    }
}

TEST(Mh2Wii, FrameQuirksAndNames)
{
    std::vector<WiiTexture> textures(4);
    // Repeated, empty, and a name filling the field but for its zero.
    const std::string names[] = {"stone", "", "stone", std::string(95, 'n')};
    for (size_t i = 0; i < textures.size(); ++i) {
        textures[i].name = names[i];
        textures[i].colour = cmprImage(8, 8, 1, 90 + static_cast<unsigned>(i), nullptr);
    }
    // The count little-endian, as one retail file stores it, and the
    // records laid out against the list order.
    for (bool littleEndianCount : {false, true}) {
        SCOPED_TRACE(littleEndianCount);
        Tcdt tcdt;
        loadTcdt(tcdt, writeWii(textures, true, nullptr, littleEndianCount));
        // Textures must come back in list order whatever the record order in the file, and the two
        // named "stone" stay separate.
        ASSERT_EQ(tcdt.count, 4u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(std::string(tcdt.data[i].name.c_str()), textures[i].name);
    }
    // No textures at all.
    Tcdt none;
    loadTcdt(none, writeWii({}));
    EXPECT_EQ(none.count, 0u);
    // With no records to look at, the platform has to come from the frame itself.
    EXPECT_EQ(none.platform, Mh2Platform::wii);
}

TEST(Mh2Wii, Failures)
{
    // The second texture has both a colour and an alpha image, so its TPL offers headers of both
    // kinds to damage.
    std::vector<WiiTexture> textures(2);
    textures[0].name = "first";
    textures[0].colour = cmprImage(16, 16, 2, 1, nullptr);
    textures[1].name = "second";
    textures[1].colour = cmprImage(16, 8, 1, 2, nullptr);
    textures[1].alpha = gxImage(GxFormat::ia8, 16, 8, 1, 3, nullptr);
    Mh2FrameLayout layout;
    // This call also fills the layout, so the offsets below can only be read after it.
    const Bytes good = writeWii(textures, false, &layout);
    const uint32_t second = layout.records[1], tpl = layout.pixels[1];
    const uint32_t size = static_cast<uint32_t>(good.size());
    // Each change is made to a fresh copy, so one case's damage cannot reach the next.
    auto changed = [&](std::function<void(Bytes&)> change) {
        Bytes b = good;
        change(b);
        return b;
    };
    auto be32 = [](Bytes& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    // The TPL size in a record is little-endian although the offsets around it are big-endian, so
    // patches to that field go through this helper.
    auto le32 = [](Bytes& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    const uint32_t tplSize = getU32(good, second + wiiRecord::tplSize);
    // Offsets inside a TPL count from its own start. Adding tpl turns them into file positions for
    // patching, while the values written into the TPL stay relative, such as tplSize - 4.
    const uint32_t header1 = tpl + wiiTpl::twoImageHeaders[0], header2 = tpl + wiiTpl::twoImageHeaders[1];
    struct Failure {
        const char* what;
        Bytes file;
        std::string message;
    };
    // The values sit just past a limit. A maxLod of 5 means 6 levels, and 16 x 8 has only 5 down
    // to 1 x 1. The IA8 level needs 16 * 8 * 2 = 256 bytes, but 32 are left after tplSize - 32.
    // The data offset 0xFFFFFFF0 plus the 64 bytes of the CMPR level wraps to 0x30 in 32 bits, so
    // a wrapped sum would seem to fit.
    const Failure failures[] = {
        {"TPL past the end", changed([&](Bytes& b) { be32(b, second + wiiRecord::tpl, size - 8); }),
         "texture second: its " + std::to_string(tplSize) + "-byte TPL at " + std::to_string(size - 8) +
             " runs past the end of the dictionary"},
        {"TPL larger than the dictionary", changed([&](Bytes& b) { le32(b, second + wiiRecord::tplSize, 0xFFFFFFF0u); }),
         "texture second: its 4294967280-byte TPL at " + std::to_string(tpl) + " runs past the end of the dictionary"},
        {"TPL magic", changed([&](Bytes& b) { b[tpl + 1] = 0x21; }), "texture second: its data are not a TPL file"},
        {"TPL of 8 bytes", changed([&](Bytes& b) { le32(b, second + wiiRecord::tplSize, 8); }),
         "texture second: its data are not a TPL file"},
        {"three images", changed([&](Bytes& b) { be32(b, tpl + wiiTpl::imageCount, 3); }),
         "texture second: its TPL holds 3 images, where Manhunt 2 stores 1 or 2"},
        {"image table outside", changed([&](Bytes& b) { be32(b, tpl + wiiTpl::imageTable, tplSize - 4); }),
         "texture second: the image table of its TPL (at " + std::to_string(tplSize - 4) + ") lies outside its " +
             std::to_string(tplSize) + " bytes"},
        {"image header outside", changed([&](Bytes& b) { be32(b, tpl + wiiTpl::firstTable + 8, tplSize - 0x20); }),
         "texture second: the header of its TPL image 1 lies outside the TPL"},
        {"palette format", changed([&](Bytes& b) { be32(b, header1 + wiiTpl::format, 9); }),
         "texture second is in the GX palette format C8, which is not converted"},
        {"unknown format", changed([&](Bytes& b) { be32(b, header1 + wiiTpl::format, 7); }),
         "texture second is in the unknown GX format 7"},
        {"alpha image not IA8", changed([&](Bytes& b) { be32(b, header2 + wiiTpl::format, 1); }),
         "texture second: its alpha image is I8, where Manhunt 2 stores IA8"},
        {"width 0", changed([&](Bytes& b) { b[header1 + wiiTpl::width] = 0, b[header1 + wiiTpl::width + 1] = 0; }),
         "the texture second has no pixels: its size is 0 x 8"},
        {"more levels than 1 x 1", changed([&](Bytes& b) { b[header1 + wiiTpl::maxLod] = 5; }),
         "texture second: its TPL image 0 declares 6 levels, more than its size has"},
        {"levels past the TPL", changed([&](Bytes& b) { be32(b, header2 + wiiTpl::data, tplSize - 32); }),
         "texture second: the levels of its TPL image 1 run past the end of its " + std::to_string(tplSize) +
             "-byte TPL"},
        {"level data offset wraps", changed([&](Bytes& b) { be32(b, header1 + wiiTpl::data, 0xFFFFFFF0u); }),
         "texture second: the levels of its TPL image 0 run past the end of its " + std::to_string(tplSize) +
             "-byte TPL"},
        {"record past the end", changed([&](Bytes& b) { be32(b, layout.records[0], size + 1); }),
         "offset out of stream: no offset " + std::to_string(size + 1) + " in stream of size " +
             std::to_string(size)},
        {"count beyond the file", changed([&](Bytes& b) { be32(b, 0x20, 0x7FFFFFFF); }),
         "this Manhunt 2 tex file names 2147483647 textures, more than its " + std::to_string(size) +
             " bytes can hold"},
        {"two records sharing one TPL",
         changed([&](Bytes& b) {
             // The second record links back to the first, so a count of 3 visits first, second,
             // first. All three visits name the same TPL, which lies within the file each time;
             // only the running total shows that too much is claimed.
             be32(b, 0x20, 3);
             be32(b, second + wiiRecord::next, layout.records[0]);
             be32(b, layout.records[0] + wiiRecord::tpl, tpl);
             le32(b, layout.records[0] + wiiRecord::tplSize, tplSize);
         }),
         "the pixel blocks of this Manhunt 2 tex file add up to more than its " + std::to_string(size) + " bytes"},
        {"platform PS2 asked of a Wii file", good, "this is a Wii dictionary (TDCT), not a PS2 one"},
    };
    // The unchanged file has to load, or the messages below would prove nothing about the changes.
    EXPECT_EQ(tcdtLoadFailure(good), "<ok>");
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.what);
        // This case needs load() with a platform given, so it is picked out by the word "platform"
        // in its description. Another case with that word would take this branch too.
        if (std::string(f.what).find("platform") != std::string::npos) {
            Tcdt tcdt;
            BufferStream in(static_cast<unsigned>(f.file.size()), f.file.data());
            try {
                tcdt.load(in, Mh2Platform::ps2);
                // Without this, a load that wrongly succeeds would pass unnoticed, as no message
                // would be compared.
                ADD_FAILURE() << "loaded";
            } catch (const RsString& e) {
                EXPECT_EQ(std::string(e.c_str()), f.message);
            }
            continue;
        }
        EXPECT_EQ(tcdtLoadFailure(f.file), f.message);
    }
}
