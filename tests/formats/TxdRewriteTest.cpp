// Importing into Direct3D 8 and 9 TXD files of every raster kind, built by the
// storage-side writer: the unchanged export comes back byte for byte, a
// changed picture keeps its native's platform, raster format, palette and
// stamps while every other chunk stays as it was, --format chooses another
// format, and a PS2 dictionary is refused before anything is written.
#include <gtest/gtest.h>

#include "core/BufferStream.h"
#include "formats/Export.h"
#include "formats/Import.h"
#include "formats/TextureSet.h"
#include "rw/TextureDictionary.h"
#include "texture/Decode.h"
#include "tests/support/D3dTxdWriter.h"
#include "tests/support/Failure.h"
#include "tests/support/PictureWriter.h"
#include "tests/support/Ps2TxdWriter.h"

using namespace korvel_test;

namespace {

// Every kind on `platform`, 16 x 8 with 3 levels, each native closed by an
// extension plugin, in a dictionary of the platform's game.
D3dTxdPlan dictionaryOf(uint32_t platform)
{
    D3dTxdPlan plan;
    plan.stamp = platform == 8 ? 0x1003FFFF : 0x1803FFFF;
    plan.deviceId = platform == 8 ? 0 : 2;
    uint32_t seed = 11;
    for (D3dKind kind : allD3dKinds) {
        if (platform == 8 && kind == D3dKind::a8l8)
            continue;
        D3dNativeSpec n = d3dNative(kind, platform, d3dKindName(kind), 16, 8, 3, seed++);
        n.stamp = n.structStamp = n.extensionStamp = plan.stamp;
        n.extension = {0x10, 1, 0, 0, 4, 0, 0, 0, 0x10, 0, 0, 0, 0xC0, 0x0F, 0, 0}; // sky mipmap
        n.mask = "mask";
        plan.natives.push_back(n);
    }
    return plan;
}

RwTextureDictionarySection readBack(const Bytes& bytes)
{
    RwTextureDictionarySection dictionary;
    BufferStream in(static_cast<unsigned>(bytes.size()), bytes.data());
    readTxd(in, dictionary);
    return dictionary;
}

Bytes imported(const std::string& target, const std::vector<std::string>& files, ImportOptions options = {})
{
    std::vector<RsString> paths;
    for (const std::string& file : files)
        paths.push_back(file.c_str());
    GameFileImport import(target.c_str(), paths, options);
    BufferStream out(1 << 22);
    import.write(out);
    return Bytes(out.bytes(), out.bytes() + out.tell());
}

RgbaImage levelImage(const RwTextureNativeSection& native, unsigned wanted)
{
    RgbaImage image;
    unsigned level = 0;
    native.levels.forEachLevel([&](const uint8_t* bytes, unsigned size) {
        if (level == wanted)
            image = decodeLevel(native, level, bytes, size);
        ++level;
    });
    return image;
}

} // namespace

// Exported as PNG (every level) or DDS and imported again, every texture of
// every kind gives the file back byte for byte.
TEST(TxdRewrite, TheUnchangedExportComesBackByteForByte)
{
    for (uint32_t platform : {8u, 9u})
        for (PictureFormat format : {PictureFormat::png, PictureFormat::dds}) {
            SCOPED_TRACE(std::to_string(platform) + (format == PictureFormat::png ? " png" : " dds"));
            TempDir dir;
            const std::string target = dir.file("game.txd");
            const Bytes original = d3dTxdBytes(dictionaryOf(platform));
            writeFile(target, original);
            BufferStream in(static_cast<unsigned>(original.size()), original.data());
            const TextureSet set = readTxdTextures(in, "game");
            const std::vector<RsString> exported =
                exportTextures(set, dir.file("out").c_str(), format, true, nullptr);
            std::vector<std::string> files;
            for (unsigned i = 0; i < exported.size(); ++i) {
                // Import takes no DDS file of DXT2 or DXT4, which no other
                // target holds.
                const PixelFormat stored = *pixelFormatOf(set[i]);
                if (format == PictureFormat::png || (stored != PixelFormat::dxt2 && stored != PixelFormat::dxt4))
                    files.push_back(exported[i].c_str());
            }
            if (format == PictureFormat::png)
                for (const RsString& path : exported)
                    for (unsigned level = 1; level < 3; ++level)
                        files.push_back(levelPicturePath(path, level).c_str());
            EXPECT_EQ(imported(target, files), original);
            // And each is reported unchanged.
            std::vector<RsString> paths;
            for (const std::string& file : files)
                paths.push_back(file.c_str());
            const GameFileImport again(target.c_str(), paths, ImportOptions());
            for (const WrittenTexture& texture : again.textures())
                EXPECT_FALSE(texture.changed) << texture.name.c_str();
        }
}

// The file given as its own replacement: every texture is unchanged (16-bit
// and luminance ones, which reach import as 32-bit pixels, too).
TEST(TxdRewrite, TheFileItselfChangesNothing)
{
    for (uint32_t platform : {8u, 9u}) {
        SCOPED_TRACE(platform);
        TempDir dir;
        const Bytes original = d3dTxdBytes(dictionaryOf(platform));
        const std::string target = dir.file("game.txd"), source = dir.file("source.txd");
        writeFile(target, original);
        writeFile(source, original);
        EXPECT_EQ(imported(target, {source}), original);
        const GameFileImport again(target.c_str(), {source.c_str()}, ImportOptions());
        for (const WrittenTexture& texture : again.textures())
            EXPECT_FALSE(texture.changed) << texture.name.c_str();
    }
}

// A new picture for each texture: the native keeps its platform, raster
// kind, palette, stamps, mask and extension; the pixels read back as the
// picture (exactly where the format holds them, closely otherwise), and
// every other native stays byte for byte.
TEST(TxdRewrite, ReplacedTexturesKeepTheirNative)
{
    for (uint32_t platform : {8u, 9u}) {
        const D3dTxdPlan plan = dictionaryOf(platform);
        const Bytes original = d3dTxdBytes(plan);
        const RwTextureDictionarySection before = readBack(original);
        for (unsigned i = 0; i < before.count; ++i) {
            const RwTextureNativeSection& old = before.data[i];
            SCOPED_TRACE(std::to_string(platform) + " " + old.name.c_str());
            TempDir dir;
            const std::string target = dir.file("game.txd");
            writeFile(target, original);
            const std::string picture = dir.file(std::string(old.name.c_str()) + ".png");
            // 16 colours: a palette holds them exactly.
            Bytes rgba = gradientPicture(16, 8, i, !hasAlphaOf(*pixelFormatOf(old)));
            for (size_t p = 0; p < rgba.size(); ++p)
                rgba[p] = static_cast<uint8_t>((p / 4 % 16 * 17) ^ (p % 4 == 3 ? 0 : 0x55));
            if (!hasAlphaOf(*pixelFormatOf(old)) || *pixelFormatOf(old) == PixelFormat::dxt1 ||
                *pixelFormatOf(old) == PixelFormat::a1r5g5b5)
                for (size_t p = 3; p < rgba.size(); p += 4)
                    rgba[p] = 255;
            writeFile(picture, pngFile(16, 8, rgba));
            const Bytes result = imported(target, {picture});
            const RwTextureDictionarySection after = readBack(result);
            ASSERT_EQ(after.count, before.count);
            EXPECT_EQ(after.deviceId, before.deviceId);
            EXPECT_EQ(after.stamp, before.stamp);
            for (unsigned k = 0; k < after.count; ++k) {
                const RwTextureNativeSection& now = after.data[k];
                EXPECT_EQ(now.layout.platform, platform);
                EXPECT_EQ(now.layout.stamp, before.data[k].layout.stamp);
                EXPECT_EQ(now.layout.extension, before.data[k].layout.extension);
                EXPECT_STREQ(now.layout.mask.c_str(), "mask");
                EXPECT_EQ(now.levels.levelCount(), 3u);
                EXPECT_EQ(now.layout.paletteDepth, before.data[k].layout.paletteDepth);
                // The raster kind: the pixel format bits (DXT1 by its alpha).
                if (*pixelFormatOf(old) != PixelFormat::dxt1) {
                    EXPECT_EQ(now.layout.rasterFormat & 0x0F00, before.data[k].layout.rasterFormat & 0x0F00);
                }
                if (k != i) {
                    for (unsigned level = 0; level < 3; ++level)
                        EXPECT_EQ(levelImage(now, level).pixels, levelImage(before.data[k], level).pixels);
                    continue;
                }
                const RgbaImage back = levelImage(now, 0);
                const PixelFormat format = *pixelFormatOf(now);
                const bool exact = !isDxt(format) && bitsPerPixel(format) == 32;
                int worst = 0;
                for (size_t p = 0; p < rgba.size(); ++p) {
                    const bool grey = format == PixelFormat::l8 || format == PixelFormat::a8l8;
                    if ((grey && p % 4 != 3) || (p % 4 == 3 && !hasAlphaOf(format) && format != PixelFormat::dxt1))
                        continue;
                    worst = std::max(worst, std::abs(int(back.pixels[p]) - int(rgba[p])));
                }
                EXPECT_LE(worst, exact ? 0 : format == PixelFormat::a1r5g5b5 || isDxt(format) ? 40 : 17) << worst;
            }
        }
    }
}

// --format chooses another kind for a texture of a Direct3D 8 dictionary:
// a palette of 256 or 16 colours, 16-bit pixels, luminance.
TEST(TxdRewrite, FormatChoosesTheKind)
{
    struct Case {
        const char* name;
        unsigned paletteDepth;
        PixelFormat format;
        uint32_t rasterBits;
    } cases[] = {
        {"pal8", 8, PixelFormat::x8r8g8b8, 0x2600},
        {"pal4", 4, PixelFormat::x8r8g8b8, 0x4600},
        {"565", 0, PixelFormat::r5g6b5, 0x0200},
        {"1555", 0, PixelFormat::a1r5g5b5, 0x0100},
        {"4444", 0, PixelFormat::a4r4g4b4, 0x0300},
        {"l8", 0, PixelFormat::l8, 0x0400},
        {"argb", 0, PixelFormat::a8r8g8b8, 0x0500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3dTxdPlan plan;
        plan.stamp = 0x0C02FFFF;
        plan.natives.push_back(d3dNative(D3dKind::dxt1, 8, "wall", 8, 8, 1, 3));
        plan.natives[0].stamp = plan.natives[0].structStamp = plan.natives[0].extensionStamp = plan.stamp;
        TempDir dir;
        const std::string target = dir.file("game.txd");
        writeFile(target, d3dTxdBytes(plan));
        const std::string picture = dir.file("wall.png");
        writeFile(picture, pngFile(8, 8, gradientPicture(8, 8, 2, true)));
        ImportOptions options;
        options.format = encodedFormatByName(c.name);
        options.paletteDepth = paletteDepthByName(c.name);
        const RwTextureDictionarySection after = readBack(imported(target, {picture}, options));
        const RwTextureNativeSection& native = after.data[0];
        EXPECT_EQ(pixelFormatOf(native), c.format);
        EXPECT_EQ(native.layout.paletteDepth, c.paletteDepth);
        EXPECT_EQ(native.layout.rasterFormat, c.rasterBits);
        EXPECT_EQ(native.layout.platform, 8u);
        EXPECT_EQ(native.layout.stamp, 0x0C02FFFFu);
    }
}

TEST(TxdRewrite, Ps2DictionariesAreRefused)
{
    TempDir dir;
    const std::string target = dir.file("ps2.txd");
    writeFile(target, ps2Txd({ps2NoiseTexture(8, 8, 8, 0x2504, 1, 1)}));
    const std::string picture = dir.file("noise1.png");
    writeFile(picture, pngFile(8, 8, gradientPicture(8, 8, 1)));
    const std::string failure = failureOf([&] { imported(target, {picture}); });
    EXPECT_NE(failure.find("ps2.txd holds PS2 texture natives, which Korvel reads but does not write: nothing was "
                           "written"),
              std::string::npos)
        << failure;
}
