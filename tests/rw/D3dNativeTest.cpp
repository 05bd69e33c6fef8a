// Direct3D 8 and 9 texture natives as GTA III, Vice City, San Andreas and the
// modding tools store them, built by the storage-side writer: every raster
// kind on both platforms reads into the texture model and decodes to the
// pixels stored; what a file carries beyond the model (stamps, device id,
// extension plugins, palettes) is kept; malformed natives fail naming what
// is wrong.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/BufferStream.h"
#include "rw/TextureDictionary.h"
#include "texture/Decode.h"
#include "tests/support/D3dTxdWriter.h"
#include "tests/support/Failure.h"
#include "tests/support/Ps2TxdWriter.h"
#include "tests/support/XboxTxdWriter.h"
#include "tests/support/RwParser.h"

using namespace korvel_test;

namespace {

void readBytes(const Bytes& bytes, RwTextureDictionarySection& dictionary)
{
    BufferStream in(static_cast<unsigned>(bytes.size()), bytes.data());
    readTxd(in, dictionary);
}

Bytes levelOf(const RwTextureNativeSection& native, unsigned wanted)
{
    Bytes out;
    unsigned level = 0;
    native.levels.forEachLevel([&](const uint8_t* bytes, unsigned size) {
        if (level++ == wanted)
            out.assign(bytes, bytes + size);
    });
    return out;
}

// The format the model holds each kind in, as read from a file whose
// palettes use translucent entries.
PixelFormat modelFormat(D3dKind kind)
{
    switch (kind) {
    case D3dKind::c8888:
    case D3dKind::pal8:
    case D3dKind::pal4:
        return PixelFormat::a8r8g8b8;
    case D3dKind::c888:
    case D3dKind::pal8c888:
        return PixelFormat::x8r8g8b8;
    case D3dKind::c565:
        return PixelFormat::r5g6b5;
    case D3dKind::c1555:
        return PixelFormat::a1r5g5b5;
    case D3dKind::c555:
        return PixelFormat::x1r5g5b5;
    case D3dKind::c4444:
        return PixelFormat::a4r4g4b4;
    case D3dKind::lum8:
        return PixelFormat::l8;
    case D3dKind::a8l8:
        return PixelFormat::a8l8;
    case D3dKind::dxt1:
    case D3dKind::dxt1alpha:
        return PixelFormat::dxt1;
    case D3dKind::dxt2:
        return PixelFormat::dxt2;
    case D3dKind::dxt3:
        return PixelFormat::dxt3;
    case D3dKind::dxt4:
        return PixelFormat::dxt4;
    default:
        return PixelFormat::dxt5;
    }
}

bool palettised(D3dKind kind) { return kind == D3dKind::pal8 || kind == D3dKind::pal8c888 || kind == D3dKind::pal4; }

// Every kind the platform holds, 8 x 4 with 4 levels: the last two (2 x 1,
// 1 x 1) smaller than a DXT block, with rows under 4 bytes padded.
D3dTxdPlan everyKind(uint32_t platform)
{
    D3dTxdPlan plan;
    plan.stamp = platform == 8 ? 0x1003FFFF : 0x1803FFFF;
    plan.deviceId = platform == 8 ? 0 : 2;
    uint32_t seed = 1;
    for (D3dKind kind : allD3dKinds) {
        if (platform == 8 && kind == D3dKind::a8l8)
            continue;
        D3dNativeSpec native = d3dNative(kind, platform, d3dKindName(kind), 8, 4, 4, seed++);
        native.stamp = native.structStamp = native.extensionStamp = plan.stamp;
        plan.natives.push_back(native);
    }
    return plan;
}

} // namespace

TEST(D3dNative, EveryKindReadsAsStored)
{
    for (uint32_t platform : {8u, 9u}) {
        const D3dTxdPlan plan = everyKind(platform);
        RwTextureDictionarySection dictionary;
        readBytes(d3dTxdBytes(plan), dictionary);
        ASSERT_EQ(dictionary.count, plan.natives.size());
        EXPECT_EQ(dictionary.deviceId, plan.deviceId);
        EXPECT_EQ(dictionary.stamp, plan.stamp);
        unsigned i = 0;
        for (D3dKind kind : allD3dKinds) {
            if (platform == 8 && kind == D3dKind::a8l8)
                continue;
            SCOPED_TRACE(std::string(d3dKindName(kind)) + " on platform " + std::to_string(platform));
            const D3dNativeSpec& stored = plan.natives[i];
            const RwTextureNativeSection& native = dictionary.data[i++];
            EXPECT_STREQ(native.name.c_str(), d3dKindName(kind));
            EXPECT_EQ(native.width, 8);
            EXPECT_EQ(native.height, 4);
            EXPECT_EQ(pixelFormatOf(native), modelFormat(kind));
            EXPECT_EQ(native.layout.platform, platform);
            EXPECT_EQ(native.layout.stamp, plan.stamp);
            EXPECT_EQ(native.layout.paletteDepth, kind == D3dKind::pal4 ? 4 : palettised(kind) ? 8 : 0);
            if (kind == D3dKind::dxt1 || kind == D3dKind::dxt1alpha) {
                EXPECT_EQ(native.hasAlpha != 0, kind == D3dKind::dxt1alpha);
            }
            ASSERT_EQ(native.levels.levelCount(), 4u);
            for (unsigned level = 0; level < 4; ++level) {
                SCOPED_TRACE("level " + std::to_string(level));
                const Bytes held = levelOf(native, level);
                const Bytes expected = d3dExpectedBgra(stored, kind, level);
                // Palettes are expanded; every other kind keeps its texels.
                EXPECT_EQ(held, palettised(kind) ? expected : stored.levels[level]);
                if (expected.empty())
                    continue; // DXT: the decoder's own tests cover its blocks
                const RgbaImage decoded = decodeLevel(native, level, held.data(), unsigned(held.size()));
                Bytes rgba;
                for (size_t p = 0; p < expected.size(); p += 4)
                    rgba.insert(rgba.end(), {expected[p + 2], expected[p + 1], expected[p], expected[p + 3]});
                EXPECT_EQ(decoded.pixels, rgba);
            }
        }
    }
}

// Written back as it was read, a native gives its bytes again: header fields,
// stamps, mask and extension plugins included; palettised ones give the
// same pixels.
TEST(D3dNative, WrittenAgainAsStored)
{
    for (uint32_t platform : {8u, 9u}) {
        D3dTxdPlan plan = everyKind(platform);
        plan.natives[0].mask = "mask";
        plan.natives[0].extension = {0x10, 1, 0, 0, 4, 0, 0, 0, 0x10, 0, 0, 0, 0xC0, 0x0F, 0, 0}; // sky mipmap
        plan.natives[0].extensionStamp = 0x00000310;                                             // grafted
        plan.natives[1].extension = {0x27, 1, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF, 3, 0x18, 16, 0, 0, 0}; // anisotropy
        const Bytes file = d3dTxdBytes(plan);
        RwTextureDictionarySection dictionary;
        readBytes(file, dictionary);
        for (unsigned i = 0; i < dictionary.count; ++i) {
            RwTextureNativeSection& native = dictionary.data[i];
            SCOPED_TRACE(native.name.c_str());
            BufferStream out(1 << 16);
            native.writeSection(out);
            ASSERT_EQ(out.tell(), native.sectionSize());
            RwTextureDictionarySection one;
            D3dTxdPlan single = plan;
            single.natives = {plan.natives[i]};
            const Bytes alone = d3dTxdBytes(single);
            const Bytes nativeBytes(alone.begin() + 28, alone.end() - 12);
            const Bytes written(out.bytes(), out.bytes() + out.tell());
            if (native.layout.paletteDepth == 0) {
                EXPECT_EQ(written, nativeBytes);
                continue;
            }
            // A palette is made anew from the pixels: the same pixels.
            Bytes again(alone.begin(), alone.begin() + 28);
            again.insert(again.end(), written.begin(), written.end());
            again.insert(again.end(), alone.end() - 12, alone.end());
            const uint32_t size = static_cast<uint32_t>(again.size() - 12);
            for (int k = 0; k < 4; ++k)
                again[4 + k] = static_cast<uint8_t>(size >> (8 * k));
            readBytes(again, one);
            ASSERT_EQ(one.count, 1u);
            EXPECT_EQ(one.data[0].layout.paletteDepth, native.layout.paletteDepth);
            for (unsigned level = 0; level < 4; ++level)
                EXPECT_EQ(levelOf(one.data[0], level), levelOf(native, level)) << "level " << level;
        }
    }
}

// What real files carry around the dictionary and inside natives.
TEST(D3dNative, FileOddities)
{
    D3dTxdPlan plan;
    plan.stamp = 0x0401FFFF; // 3.1.0.1, GTA III
    plan.natives.push_back(d3dNative(D3dKind::pal4, 8, "menu", 4, 4, 1, 3));
    plan.natives[0].stamp = plan.natives[0].structStamp = plan.natives[0].extensionStamp = plan.stamp;
    plan.trailing.assign(2048 - 100, 0); // sector padding
    RwTextureDictionarySection padded;
    readBytes(d3dTxdBytes(plan), padded);
    EXPECT_EQ(padded.count, 1u);

    plan.trailing.clear();
    plan.sizeCountsHeader = true; // runs 12 bytes past the file
    RwTextureDictionarySection overlong;
    readBytes(d3dTxdBytes(plan), overlong);
    EXPECT_EQ(overlong.count, 1u);

    RwTextureDictionarySection empty;
    readBytes({}, empty);
    EXPECT_EQ(empty.count, 0u);

    // A native declaring no level stores one all the same (seen in Direct3D
    // 9 mods): the levels run to the struct's end.
    D3dTxdPlan zero;
    zero.natives.push_back(d3dNative(D3dKind::c8888, 9, "zero", 4, 4, 1, 4));
    zero.natives[0].levelCount = 0;
    RwTextureDictionarySection zeroLevels;
    readBytes(d3dTxdBytes(zero), zeroLevels);
    EXPECT_EQ(zeroLevels.data[0].levels.levelCount(), 1u);

    // Levels under 4 bytes a row stored unpadded (as some tools write them)
    // still decode.
    D3dTxdPlan unpadded;
    unpadded.natives.push_back(d3dNative(D3dKind::lum8, 9, "grey", 2, 2, 1, 5));
    unpadded.natives[0].levels[0] = {10, 20, 30, 40};
    RwTextureDictionarySection tight;
    readBytes(d3dTxdBytes(unpadded), tight);
    const Bytes level = levelOf(tight.data[0], 0);
    EXPECT_EQ(decodeLevel(tight.data[0], 0, level.data(), 4).pixels,
              (Bytes{10, 10, 10, 255, 20, 20, 20, 255, 30, 30, 30, 255, 40, 40, 40, 255}));

    EXPECT_STREQ(rwVersionText(0x0401FFFF).c_str(), "3.1.0.1");
    EXPECT_STREQ(rwVersionText(0x1003FFFF).c_str(), "3.4.0.3");
    EXPECT_STREQ(rwVersionText(0x1803FFFF).c_str(), "3.6.0.3");
    EXPECT_STREQ(rwVersionText(0x1C02FFFF).c_str(), "3.7.0.2");
    EXPECT_STREQ(rwVersionText(0x00000310).c_str(), "3.1.0.0");
    EXPECT_STREQ(rwVersionText(0x00000350).c_str(), "3.5.0.0");
}

TEST(D3dNative, MalformedNativesFailNamingTheFault)
{
    struct Case {
        const char* what;
        void (*spoil)(D3dNativeSpec&);
        const char* message;
    } cases[] = {
        {"unknown platform", [](D3dNativeSpec& n) { n.platform = 13; },
         "the texture t (texture native at position 28) is for the unknown platform 13, raster format 0x500"},
        {"unknown Direct3D format", [](D3dNativeSpec& n) { n.formatField = 20; },
         "the texture t (texture native at position 28, Direct3D 9) has the unsupported Direct3D format 20 (raster "
         "format 0x500)"},
        {"no format at all", [](D3dNativeSpec& n) { n.formatField = 0, n.rasterFormat = 0x0700; },
         "the texture t (texture native at position 28, Direct3D 9) has the unsupported Direct3D format 0 (raster "
         "format 0x700)"},
        {"Direct3D 8 raster format", [](D3dNativeSpec& n) { n.platform = 8, n.lastByte = 0, n.rasterFormat = 0x0900; },
         "the texture t (texture native at position 28, Direct3D 8) has the unsupported raster format 0x900 and DXT "
         "version 0"},
        {"Direct3D 8 DXT version", [](D3dNativeSpec& n) { n.platform = 8, n.lastByte = 6; },
         "the texture t (texture native at position 28, Direct3D 8) has the unsupported raster format 0x500 and DXT "
         "version 6"},
        {"both palettes", [](D3dNativeSpec& n) { n.rasterFormat = 0x6500; },
         "the texture t (texture native at position 28, Direct3D 9) has the raster format 0x6500, both PAL8 and PAL4"},
        {"palette of 16-bit colours", [](D3dNativeSpec& n) { n.rasterFormat = 0x2100; },
         "the texture t (texture native at position 28, Direct3D 9) has a palette of the raster format 0x2100"},
        {"palette past the struct", [](D3dNativeSpec& n) { n.rasterFormat = 0x2500, n.levels.clear(); },
         "texture native at position 28 has a palette of 1024 bytes, more than its struct holds"},
        {"cube map", [](D3dNativeSpec& n) { n.lastByte |= 2; },
         "the texture t (texture native at position 28, Direct3D 9) is a cube map"},
        {"too many levels", [](D3dNativeSpec& n) { n.levelCount = 200; },
         "texture native at position 28 declares 200 levels that its struct cannot hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3dTxdPlan plan;
        plan.natives.push_back(d3dNative(D3dKind::c8888, 9, "t", 4, 4, 1, 9));
        c.spoil(plan.natives[0]);
        RwTextureDictionarySection dictionary;
        const std::string failure = failureOf([&] { readBytes(d3dTxdBytes(plan), dictionary); });
        if (*c.message) {
            EXPECT_NE(failure.find(c.message), std::string::npos) << failure;
        }
    }

    // Palette indices past a PAL4 palette's 32 entries, and rows too short
    // for their indices.
    D3dTxdPlan pal4;
    pal4.natives.push_back(d3dNative(D3dKind::pal4, 8, "menu", 4, 4, 1, 3));
    pal4.natives[0].levels[0][5] = 32;
    RwTextureDictionarySection dictionary;
    EXPECT_EQ(failureOf([&] { readBytes(d3dTxdBytes(pal4), dictionary); }),
              "the texture menu uses palette entry 32 in level 0, past its palette");
    pal4.natives[0].levels[0].resize(15);
    EXPECT_EQ(failureOf([&] { readBytes(d3dTxdBytes(pal4), dictionary); }),
              "the texture menu has a level 0 of 15 bytes, fewer than its 16 palette indices");
    // Found by the TXD fuzz target: a palettised native declaring 1452 x 1452
    // pixels for a level of 4 bytes had its 8 MiB of pixels allocated before
    // the indices were counted.
    pal4.natives[0].width = pal4.natives[0].height = 1452;
    pal4.natives[0].levels[0].resize(4);
    EXPECT_EQ(failureOf([&] { readBytes(d3dTxdBytes(pal4), dictionary); }),
              "the texture menu has a level 0 of 4 bytes, fewer than its 2108304 palette indices");
}

// rw-parser, an independent reader, sees the same textures and pixels in
// files of every kind it reads.
TEST(D3dNative, ReadsAsRwParserDoes)
{
    if (!rwParserAvailable())
        GTEST_SKIP() << "node or rw-parser is not installed (tools/setup.sh installs both)";
    for (uint32_t platform : {8u, 9u}) {
        SCOPED_TRACE(platform);
        D3dTxdPlan plan;
        plan.stamp = platform == 8 ? 0x0C02FFFF : 0x1803FFFF;
        // rw-parser decodes 32-bit, 16-bit 565/1555/4444/555, luminance,
        // palettes and DXT1/3/5.
        const D3dKind kinds[] = {D3dKind::c8888, D3dKind::c888,  D3dKind::c565, D3dKind::c1555,
                                 D3dKind::c4444, D3dKind::pal8,  D3dKind::pal4, D3dKind::dxt1,
                                 D3dKind::dxt3,  D3dKind::dxt5};
        uint32_t seed = 40;
        for (D3dKind kind : kinds) {
            D3dNativeSpec n = d3dNative(kind, platform, d3dKindName(kind), 8, 8, 1, seed++);
            // rw-parser decodes a DXT3/DXT5 colour block whose first colour
            // is not above the second in DXT1's three-colour mode, where
            // Direct3D keeps four colours: the blocks here avoid that case.
            if (kind == D3dKind::dxt3 || kind == D3dKind::dxt5)
                for (size_t b = 8; b < n.levels[0].size(); b += 16) {
                    const unsigned c0 = n.levels[0][b] | n.levels[0][b + 1] << 8;
                    const unsigned c1 = n.levels[0][b + 2] | n.levels[0][b + 3] << 8;
                    if (c0 <= c1) {
                        std::swap(n.levels[0][b], n.levels[0][b + 2]);
                        std::swap(n.levels[0][b + 1], n.levels[0][b + 3]);
                        if (c0 == c1) {
                            n.levels[0][b] |= 1;
                            n.levels[0][b + 2] &= 0xFE;
                        }
                    }
                }
            n.stamp = n.structStamp = n.extensionStamp = plan.stamp;
            plan.natives.push_back(n);
        }
        TempDir dir;
        const std::string path = dir.file("reference.txd");
        writeFile(path, d3dTxdBytes(plan));
        const RwParserResult reference = readWithRwParser(path);
        ASSERT_TRUE(reference.ok) << reference.message;
        RwTextureDictionarySection dictionary;
        readBytes(d3dTxdBytes(plan), dictionary);
        ASSERT_EQ(reference.textures.size(), dictionary.count);
        for (unsigned i = 0; i < dictionary.count; ++i) {
            const RwTextureNativeSection& native = dictionary.data[i];
            const RwParserTexture& theirs = reference.textures[i];
            SCOPED_TRACE(native.name.c_str());
            EXPECT_EQ(theirs.name, native.name.c_str());
            EXPECT_EQ(theirs.platform, platform);
            const Bytes level = levelOf(native, 0);
            const RgbaImage ours = decodeLevel(native, 0, level.data(), unsigned(level.size()));
            if (theirs.level0.empty())
                continue; // a kind this rw-parser leaves undecoded
            ASSERT_EQ(theirs.level0.size(), ours.pixels.size());
            int worst = 0;
            for (size_t k = 0; k < ours.pixels.size(); ++k) {
                // C888 alpha is junk the two readers may treat apart.
                if (k % 4 == 3 && !hasAlphaOf(*pixelFormatOf(native)))
                    continue;
                worst = std::max(worst, std::abs(int(theirs.level0[k]) - int(ours.pixels[k])));
            }
            // Widening and DXT rounding differ by a step at most.
            EXPECT_LE(worst, 8) << worst;
        }
    }
}

// The dictionary takes PS2 natives from their reader, keeps the extension
// behind them, and refuses to write them.
TEST(D3dNative, Ps2NativesReadThroughTheDictionaryAndAreNotWritten)
{
    const Ps2TxdTexture texture = ps2NoiseTexture(16, 8, 8, 0x2504, 2, 5);
    const Bytes file = ps2Txd({texture});
    RwTextureDictionarySection dictionary;
    readBytes(file, dictionary);
    ASSERT_EQ(dictionary.count, 1u);
    EXPECT_EQ(dictionary.deviceId, 6);
    RwTextureNativeSection& native = dictionary.data[0];
    EXPECT_EQ(native.layout.platform, rwPlatformPs2);
    EXPECT_TRUE(native.layout.readOnly());
    EXPECT_EQ(native.levels.levelCount(), 2u);
    EXPECT_EQ(levelOf(native, 1), ps2ExpectedPixels(texture, 1));
    EXPECT_FALSE(native.layout.extension.empty()); // the sky mipmap chunk
    BufferStream out(1 << 16);
    EXPECT_EQ(failureOf([&] { native.writeSection(out); }),
              "the texture noise5 is a PS2 native, which Korvel reads but does not write");
}

// Xbox natives come through their reader as PS2 ones do.
TEST(D3dNative, XboxNativesReadThroughTheDictionary)
{
    const XboxTxdTexture texture = xboxNoiseTexture(8, 8, 32, 0x0500, 0, 1, 3);
    RwTextureDictionarySection dictionary;
    readBytes(xboxTxd({texture}), dictionary);
    ASSERT_EQ(dictionary.count, 1u);
    const RwTextureNativeSection& native = dictionary.data[0];
    EXPECT_EQ(native.layout.platform, rwPlatformXbox);
    EXPECT_TRUE(native.layout.readOnly());
    EXPECT_EQ(levelOf(native, 0), xboxExpectedLevel(texture, 0));
}
