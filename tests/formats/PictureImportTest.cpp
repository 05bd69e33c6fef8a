// Pictures out and back in: exports of every format read back, unchanged
// exports imported byte for byte, edited pictures encoded into the format,
// size and level chain asked for, and every bad input refused with nothing
// written. Game files come from the test writers, pictures from
// tests/support/PictureWriter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

#include "core/FileStream.h"
#include "formats/Export.h"
#include "formats/Formats.h"
#include "formats/Import.h"
#include "rw/TextureDictionary.h"
#include "texture/DdsImage.h"
#include "texture/Decode.h"
#include "texture/PngImage.h"
#include "tests/support/Failure.h"
#include "tests/support/Mh2Writer.h"
#include "tests/support/NifWriter.h"
#include "tests/support/PictureWriter.h"
#include "tests/support/TxdBytes.h"

using namespace korvel_test;

namespace {

// Awkward names: a repeat in another case, characters no file name holds,
// a name that is a level picture's of another texture ("sky.level1" and
// level 1 of "sky" once shared a file), one spelling "..".
std::vector<Mh2TextureSource> mh2Textures()
{
    return {
        makeMh2Texture("Wall", 64, 64, Mh2Format::dxt1, fullMipCount(64, 64), 1),
        makeMh2Texture("fence", 32, 16, Mh2Format::dxt3, fullMipCount(32, 16), 2),
        makeMh2Texture("hud/icon:1?", 16, 16, Mh2Format::dxt5, 3, 3),
        makeMh2Texture("sky.level1", 16, 8, Mh2Format::bgra32, 1, 4),
        makeMh2Texture("wall", 8, 8, Mh2Format::dxt1, 4, 5),
        makeMh2Texture("..", 4, 4, Mh2Format::dxt5, 1, 6),
        makeMh2Texture("sky", 8, 8, Mh2Format::dxt1, 3, 7),
    };
}

Bytes bullyFile(bool bigEndian)
{
    NifWriter nif(bigEndian, bigEndian);
    nif.addUnrelatedBlocks();
    nif.addTexture("textures\\Wall.dds", nifDxtImage(nifDxt1, 64, 64, 7, 1));
    nif.addTexture("fence.dds", nifDxtImage(nifDxt3, 32, 16, 3, 2));
    nif.addTexture("blood.dds", nifDxtImage(nifDxt5, 16, 16, 5, 3));
    nif.addTexture("hud.tga", nifTrueColourImage(nifRgba, 16, 8, 2, 4));
    nif.addTexture("wall.dds", nifDxtImage(nifDxt1, 8, 8, 1, 5));
    nif.addUnrelatedBlocks();
    return nif.bytes();
}

Bytes randomLevels(unsigned bytes, unsigned seed)
{
    Bytes level(bytes);
    for (size_t i = 0; i < level.size(); ++i)
        level[i] = static_cast<uint8_t>((i * 2654435761u + seed * 97) >> 7);
    return level;
}

Bytes txdFile()
{
    return txdBytes({
        {"Road", 32, 32, 1, false, {randomLevels(512, 1), randomLevels(128, 2), randomLevels(32, 3)}},
        {"road", 16, 16, 5, true, {randomLevels(256, 4)}},
        {"glass", 8, 4, 0, true, {randomLevels(128, 5), randomLevels(32, 6)}},
    });
}

struct Target {
    const char* name;
    const char* fileName;
    Bytes file;
};

std::vector<Target> targets()
{
    return {
        {"manhunt2 pc", "game.tex", writePcTcdt(mh2Textures())},
        {"manhunt2 pc z2hm", "game.tex", compressZ2hm(writePcTcdt(mh2Textures()))},
        {"bully little-endian", "game.nft", bullyFile(false)},
        {"bully big-endian", "game.nft", bullyFile(true)},
        {"txd", "game.txd", txdFile()},
    };
}

std::vector<RsString> exportAll(const std::string& gamePath, const std::string& folder, PictureFormat format,
                                bool allLevels)
{
    std::vector<RsString> paths = exportTextures(readAnyTextures(gamePath.c_str()), folder.c_str(), format, allLevels);
    const size_t pictures = paths.size();
    // The level pictures beside them, by file name: the paths export gives
    // join the folder with the system's separator ('\\' on Windows).
    auto fileName = [](const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); };
    if (allLevels)
        for (const std::string& name : listDirectory(folder)) {
            if (name.find(".level") != std::string::npos &&
                std::none_of(paths.begin(), paths.begin() + pictures,
                             [&](const RsString& p) { return fileName(p.c_str()) == name; }))
                paths.push_back((folder + "/" + name).c_str());
        }
    return paths;
}

RgbaImage storedLevel(const RasterTexture& texture, unsigned level)
{
    unsigned at = texture.dataOffset();
    for (unsigned i = 0; i < level; ++i)
        at += texture.mipSizes.data[i];
    return decodeLevel(texture, level, texture.raster.bytes() + at, texture.mipSizes.data[level]);
}

RgbaImage pngAt(const std::string& path)
{
    const Bytes bytes = readFile(path);
    return decodePng(bytes.data(), bytes.size(), path).image;
}

// The mean absolute difference of two pictures' channels.
double meanDifference(const RgbaImage& a, const RgbaImage& b)
{
    if (a.pixels.size() != b.pixels.size())
        return 1e9;
    double total = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        total += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
    return total / double(a.pixels.size());
}

RgbaImage imageOf(unsigned width, unsigned height, const Bytes& rgba) { return RgbaImage{width, height, rgba}; }

} // namespace

// The exports of each target, PNG (level 0 or every level) or DDS, imported
// unchanged give back the file byte for byte, repeated and awkward names
// included.
TEST(PictureImport, UnchangedExportsGiveBackTheFile)
{
    const struct {
        const char* name;
        PictureFormat format;
        bool allLevels;
    } exports[] = {{"png", PictureFormat::png, false},
                   {"png, every level", PictureFormat::png, true},
                   {"dds", PictureFormat::dds, false}};
    for (const Target& target : targets())
        for (const auto& kind : exports) {
            SCOPED_TRACE(std::string(target.name) + ", " + kind.name);
            TempDir dir;
            const std::string path = dir.file(target.fileName);
            writeFile(path, target.file);
            const std::vector<RsString> pictures = exportAll(path, dir.file("pictures"), kind.format, kind.allLevels);
            GameFileImport import(path.c_str(), pictures, ImportOptions());
            EXPECT_EQ(import.textures().size(), readAnyTextures(path.c_str()).count());
            for (const WrittenTexture& texture : import.textures())
                EXPECT_FALSE(texture.changed) << texture.name.c_str();
            import.write(dir.file("out").c_str());
            EXPECT_TRUE(readFile(dir.file("out")) == target.file);
        }
}

// Every format Korvel reads exports: the PNG holds the decode of level 0 and
// records the texture's name, the DDS its stored levels.
TEST(PictureExport, EveryFormatExportsAndReadsBack)
{
    const char* samples[] = {"manhunt2-sample.tex",     "manhunt2-ps2-sample.TXD", "manhunt2-psp-sample.TXD",
                             "manhunt2-wii-sample.TXD", "stories-sample.chk",      "stories-psp-sample.chk",
                             "bully-sample.nft"};
    for (const char* sample : samples) {
        SCOPED_TRACE(sample);
        TempDir dir;
        const TextureSet set = readAnyTextures((std::string(KORVEL_SOURCE_DIR) + "/samples/" + sample).c_str());
        ASSERT_GT(set.count(), 0u);
        const std::vector<RsString> png = exportTextures(set, dir.file("png").c_str(), PictureFormat::png);
        const std::vector<RsString> dds = exportTextures(set, dir.file("dds").c_str(), PictureFormat::dds);
        ASSERT_EQ(png.size(), set.count());
        for (unsigned i = 0; i < set.count(); ++i) {
            const Bytes pngBytes = readFile(png[i].c_str());
            const PngPicture picture = decodePng(pngBytes.data(), pngBytes.size(), png[i].c_str());
            EXPECT_EQ(picture.textureName, set[i].name.c_str());
            EXPECT_TRUE(picture.image.pixels == storedLevel(set[i], 0).pixels);
            const Bytes ddsBytes = readFile(dds[i].c_str());
            const DdsImage image = decodeDds(ddsBytes.data(), ddsBytes.size(), dds[i].c_str());
            ASSERT_EQ(image.levels.size(), set[i].mipSizes.count);
            EXPECT_TRUE(decodePixels(image.format, image.width, image.height, image.levels[0].data(),
                                     unsigned(image.levels[0].size()), "")
                            .pixels == storedLevel(set[i], 0).pixels);
        }
    }
}

// An edited picture of a new size goes into each format (its own or
// --format's) with the full chain for that size; converted again it shows
// the picture within the encoder's tolerance.
TEST(PictureImport, EditedPicturesTakeFormatSizeAndLevels)
{
    const struct {
        const char* target;
        std::optional<PixelFormat> format;
        PixelFormat expected;
        double tolerance;
    } cases[] = {
        {"manhunt2 pc", std::nullopt, PixelFormat::dxt1, 6}, // Wall's own format
        {"manhunt2 pc", PixelFormat::dxt3, PixelFormat::dxt3, 6},
        {"manhunt2 pc z2hm", PixelFormat::dxt5, PixelFormat::dxt5, 6},
        {"bully big-endian", PixelFormat::dxt5, PixelFormat::dxt5, 6},
        {"bully little-endian", PixelFormat::a8r8g8b8, PixelFormat::a8r8g8b8, 0},
        {"txd", PixelFormat::a8r8g8b8, PixelFormat::a8r8g8b8, 0},
        {"txd", PixelFormat::dxt1, PixelFormat::dxt1, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " into " + pixelFormatName(c.expected));
        Target target;
        for (Target& t : targets())
            if (std::string(t.name) == c.target)
                target = t;
        TempDir dir;
        const std::string path = dir.file(target.fileName);
        writeFile(path, target.file);
        const std::string name = exportNames(readAnyTextures(path.c_str()), PictureFormat::png)[0].c_str();
        const bool opaque = c.expected == PixelFormat::dxt1;
        const Bytes rgba = gradientPicture(128, 64, 7, opaque);
        writeFile(dir.file(name), pngFile(128, 64, rgba));
        ImportOptions options;
        options.format = c.format;
        GameFileImport import(path.c_str(), std::vector<RsString>{dir.file(name).c_str()}, options);
        ASSERT_EQ(import.textures().size(), 1u);
        EXPECT_TRUE(import.textures()[0].changed);
        import.write(dir.file("out").c_str());

        const TextureSet set = readAnyTextures(dir.file("out").c_str());
        const RasterTexture& texture = set[0];
        EXPECT_EQ(texture.width, 128);
        EXPECT_EQ(texture.height, 64);
        EXPECT_EQ(pixelFormatOf(texture), c.expected);
        // Manhunt 2 records give 32-bit pixels one level.
        const bool oneLevel = c.expected == PixelFormat::a8r8g8b8 && std::string(c.target).find("manhunt") == 0;
        EXPECT_EQ(texture.mipSizes.count, oneLevel ? 1u : 8u);
        EXPECT_LE(meanDifference(storedLevel(texture, 0), imageOf(128, 64, rgba)), c.tolerance);
    }
}

// DXT1 takes a picture whose alpha is 0 or 255 as its one-bit alpha; any
// other alpha fails naming the texture and suggesting --format dxt5.
TEST(PictureImport, DxtOneTakesOneBitAlphaOnly)
{
    TempDir dir;
    const std::string path = dir.file("game.tex");
    writeFile(path, writePcTcdt(mh2Textures()));
    Bytes cutOut = gradientPicture(64, 64, 1, true);
    for (size_t i = 0; i < cutOut.size(); i += 4)
        cutOut[i + 3] = (i / 4) % 3 == 0 ? 0 : 255;
    writeFile(dir.file("Wall.png"), pngFile(64, 64, cutOut));
    GameFileImport(path.c_str(), std::vector<RsString>{dir.file("Wall.png").c_str()}, ImportOptions())
        .write(dir.file("out").c_str());
    const RgbaImage level0 = storedLevel(readAnyTextures(dir.file("out").c_str())[0], 0);
    for (size_t i = 0; i < cutOut.size(); i += 4)
        ASSERT_EQ(level0.pixels[i + 3], cutOut[i + 3]) << "pixel " << i / 4;

    Bytes translucent = cutOut;
    translucent[3] = 100;
    writeFile(dir.file("Wall.png"), pngFile(64, 64, translucent));
    const std::string failure = failureOf(
        [&] { GameFileImport(path.c_str(), std::vector<RsString>{dir.file("Wall.png").c_str()}, ImportOptions()); });
    EXPECT_NE(failure.find("Wall.png"), std::string::npos) << failure;
    EXPECT_NE(failure.find("DXT1 texture Wall"), std::string::npos) << failure;
    EXPECT_NE(failure.find("--format dxt5"), std::string::npos) << failure;
}

// NAME.levelN.png beside the picture replaces that level as drawn; the
// others are filtered from level 0.
TEST(PictureImport, LevelPicturesReplaceTheirLevel)
{
    TempDir dir;
    const std::string path = dir.file("game.txd");
    writeFile(path, txdFile());
    exportAll(path, dir.path(), PictureFormat::png, true);
    // Pure red is exact in DXT1.
    Bytes red(16 * 16 * 4);
    for (size_t i = 0; i < red.size(); i += 4) {
        red[i] = 255;
        red[i + 3] = 255;
    }
    writeFile(dir.file("Road.level1.png"), pngFile(16, 16, red));
    GameFileImport import(path.c_str(),
                          std::vector<RsString>{dir.file("Road.png").c_str(), dir.file("Road.level1.png").c_str()},
                          ImportOptions());
    import.write(dir.file("out.txd").c_str());
    const TextureSet set = readAnyTextures(dir.file("out.txd").c_str());
    EXPECT_EQ(set[0].mipSizes.count, 3u);
    EXPECT_TRUE(storedLevel(set[0], 1).pixels == red);
    EXPECT_LE(meanDifference(storedLevel(set[0], 0), pngAt(dir.file("Road.png"))), 8);

    // A level alone, without its picture, is refused.
    const std::string failure = failureOf([&] {
        GameFileImport(path.c_str(), std::vector<RsString>{dir.file("Road.level1.png").c_str()}, ImportOptions());
    });
    EXPECT_NE(failure.find("Road.level1.png replaces a level of the texture Road"), std::string::npos) << failure;
}

// Replacing textures of a TXD file keeps every other chunk byte for byte:
// the textures before and after the replaced one, the extension, and what
// follows the dictionary.
TEST(PictureImport, TxdTargetKeepsTheOtherChunks)
{
    TempDir dir;
    const std::string path = dir.file("game.txd");
    Bytes original = txdFile();
    original.insert(original.end(), {1, 2, 3, 4, 5});
    writeFile(path, original);
    writeFile(dir.file("road-2.png"), pngFile(32, 32, gradientPicture(32, 32, 3)));
    GameFileImport(path.c_str(), std::vector<RsString>{dir.file("road-2.png").c_str()}, ImportOptions())
        .write(dir.file("out").c_str());
    const Bytes out = readFile(dir.file("out"));

    auto nativeEnds = [](const Bytes& file) {
        std::vector<size_t> ends;
        for (size_t at = 12; at + 12 <= file.size() && ends.size() < 5;) {
            const uint32_t size = file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16 | uint32_t(file[at + 7]) << 24;
            at += 12 + size;
            ends.push_back(at);
        }
        return ends; // struct, three natives, extension
    };
    const std::vector<size_t> in = nativeEnds(original), now = nativeEnds(out);
    ASSERT_EQ(in.size(), 5u);
    ASSERT_EQ(now.size(), 5u);
    EXPECT_TRUE(Bytes(original.begin() + 12, original.begin() + in[1]) ==
                Bytes(out.begin() + 12, out.begin() + now[1]));
    EXPECT_TRUE(Bytes(original.begin() + in[2], original.end()) == Bytes(out.begin() + now[2], out.end()));
    const TextureSet set = readAnyTextures(dir.file("out").c_str());
    EXPECT_EQ(set[1].name, RsString("road"));
    EXPECT_EQ(set[1].width, 32);
    EXPECT_EQ(pixelFormatOf(set[1]), PixelFormat::dxt5);
}

// PNG input of every kind libpng reads: interlaced, without alpha; 16-bit
// files are refused with advice.
TEST(PictureImport, PngVariantsReadOrRefused)
{
    const Bytes rgba = gradientPicture(13, 7, 2);
    PngOptions interlaced;
    interlaced.interlaced = true;
    const Bytes plain = pngFile(13, 7, rgba), adam7 = pngFile(13, 7, rgba, interlaced);
    EXPECT_TRUE(decodePng(adam7.data(), adam7.size(), "a.png").image.pixels == rgba);
    PngOptions rgb;
    rgb.rgb = true;
    const Bytes opaque = pngFile(13, 7, rgba, rgb);
    const RgbaImage read = decodePng(opaque.data(), opaque.size(), "b.png").image;
    EXPECT_EQ(read.pixels[3], 255);
    EXPECT_EQ(read.pixels[0], rgba[0]);
    PngOptions deep;
    deep.bitDepth = 16;
    const Bytes sixteen = pngFile(13, 7, rgba, deep);
    EXPECT_EQ(failureOf([&] { decodePng(sixteen.data(), sixteen.size(), "c.png"); }),
              "c.png is a 16-bit PNG: save it with 8 bits a channel");
    // A header claiming 16384 x 16384 pixels over a few bytes of image data
    // is refused before a gibibyte is allocated for it.
    Bytes claims = plain;
    for (unsigned at : {16u, 20u})
        claims[at] = 0, claims[at + 1] = 0, claims[at + 2] = 0x40, claims[at + 3] = 0;
    EXPECT_EQ(failureOf([&] { decodePng(claims.data(), claims.size(), "d.png"); }),
              "d.png is a truncated PNG file: its image data are too short for 16384 rows");
}

// Each bad input fails with a message naming the file, and nothing is
// written.
TEST(PictureImport, BadInputsFailAndWriteNothing)
{
    const Bytes good = pngFile(64, 64, gradientPicture(64, 64, 1, true));
    Bytes huge = pngFile(4, 4, gradientPicture(4, 4, 1));
    huge[16] = 0, huge[17] = 0, huge[18] = 0x40, huge[19] = 0x01; // width 16385 (the CRC is not reached)
    const Bytes dxt1Blocks = randomLevels(64 * 64 / 2, 1);
    const struct {
        const char* name;
        const char* file;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {"truncated png", "Wall.png", Bytes(good.begin(), good.end() - 20), "Wall.png is a truncated PNG file"},
        {"damaged image data", "Wall.png",
         [&] {
             Bytes b = good;
             b[60] ^= 0xFF;
             return b;
         }(),
         "Wall.png can't be read as a PNG file"},
        {"too large", "Wall.png", huge, "Wall.png is 16385 x 4 pixels: pictures of 1 to 16384 pixels a side"},
        {"not a picture nor a txd", "Wall.png", Bytes(100, 7), "Wall.png: not a valide PNG format"},
        {"dds lying about its size", "Wall.dds", ddsFile("DXT1", 128, 128, 1, dxt1Blocks),
         "Wall.dds is truncated: its level 0 ends past the end of the file"},
        {"dds of too many levels", "Wall.dds", ddsFile("DXT1", 4, 4, 4, dxt1Blocks),
         "Wall.dds claims 4 levels, more than its size gives"},
        {"dds of another format", "Wall.dds", ddsFile("DX10", 64, 64, 1, dxt1Blocks),
         "Wall.dds is a DDS file of format DX10: Korvel takes DXT1, DXT3, DXT5, A8R8G8B8 and X8R8G8B8"},
        {"dds of DXT2", "Wall.dds", ddsFile("DXT2", 8, 8, 1, randomLevels(64, 2)),
         "Wall.dds is a DDS file of format DXT2"},
        {"name that matches nothing", "nothing.png", good, "the picture"},
        {"recorded name that matches nothing", "Wall.png",
         pngFile(4, 4, gradientPicture(4, 4, 1), PngOptions{8, false, "door", false}),
         "Wall.png is of texture door, which"},
        {"sides not powers of two for DXT", "Wall.png", pngFile(48, 64, gradientPicture(48, 64, 1, true)),
         "Wall.png is 48 x 64 pixels: the DXT1 texture Wall needs sides that are powers of two"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("game.tex");
        writeFile(path, writePcTcdt(mh2Textures()));
        writeFile(dir.file(c.file), c.bytes);
        const std::string failure = failureOf([&] {
            GameFileImport(path.c_str(), std::vector<RsString>{dir.file(c.file).c_str()}, ImportOptions())
                .write(dir.file("out").c_str());
        });
        EXPECT_NE(failure.find(c.message), std::string::npos) << failure;
        EXPECT_NE(failure.find(c.file), std::string::npos) << failure;
        EXPECT_FALSE(fileExists(dir.file("out")));
    }
}

// A file of no kind import takes is named by the kind its name claims, in
// the window's path (one texture's replacement) as in an import.
TEST(PictureImport, FilesOfNoKindAreRefusedByTheirName)
{
    TempDir dir;
    const std::string path = dir.file("game.tex");
    writeFile(path, writePcTcdt(mh2Textures()));
    const TextureSet set = readAnyTextures(path.c_str());
    // A JPEG's first bytes.
    const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"Wall.png", "Wall.png: not a valide PNG format"},
        {"Wall.DDS", "Wall.DDS: not a valide DDS format"},
        {"Wall.txd", "Wall.txd: not a valide TXD format"},
        {"Thumbs.db", "Thumbs.db is not a TXD, PNG or DDS file: import takes TXD files and PNG and DDS pictures only"},
        {"Wall", "Wall is not a TXD, PNG or DDS file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        writeFile(dir.file(c.file), jpeg);
        const std::string failure = failureOf([&] { loadReplacement(dir.file(c.file).c_str(), set[0]); });
        EXPECT_NE(failure.find(c.message), std::string::npos) << failure;
    }
}

// The window's path: the replacement a file gives for one texture, then an
// import by index. A TXD gives its texture of that name, else its only one;
// an unchanged picture gives the stored levels.
TEST(PictureImport, ReplacementsByIndex)
{
    TempDir dir;
    const std::string path = dir.file("game.nft");
    writeFile(path, bullyFile(false));
    const TextureSet set = readAnyTextures(path.c_str());
    writeFile(dir.file("one.txd"), txdBytes({{"other", 8, 8, 0, true, {randomLevels(256, 9)}}}));
    writeFile(dir.file("two.txd"), txdBytes({{"other", 8, 8, 0, true, {randomLevels(256, 9)}},
                                             {"FENCE", 16, 8, 3, true, {randomLevels(128, 8)}}}));
    exportTextures(set, dir.file("pictures").c_str(), PictureFormat::png);

    const auto fromOne = loadReplacement(dir.file("one.txd").c_str(), set[0]);
    EXPECT_EQ(fromOne->name, set[0].name);
    EXPECT_EQ(fromOne->width, 8);
    const auto fromTwo = loadReplacement(dir.file("two.txd").c_str(), set[1]);
    EXPECT_EQ(fromTwo->name, RsString("fence"));
    EXPECT_EQ(fromTwo->dxtVersion, 3);
    EXPECT_NE(failureOf([&] { loadReplacement(dir.file("two.txd").c_str(), set[2]); }).find("holds no texture blood"),
              std::string::npos);
    const auto unchanged = loadReplacement(dir.file("pictures/hud.png").c_str(), set[3]);
    EXPECT_EQ(unchanged->levels.levelCount(), set[3].mipSizes.count);

    std::vector<const RwTextureNativeSection*> byIndex(set.count(), nullptr);
    byIndex[0] = fromOne.get();
    byIndex[3] = unchanged.get();
    GameFileImport import(path.c_str(), byIndex, ImportOptions());
    ASSERT_EQ(import.textures().size(), 2u);
    EXPECT_TRUE(import.textures()[0].changed);
    EXPECT_FALSE(import.textures()[1].changed);
    import.write(dir.file("out.nft").c_str());
    const TextureSet again = readAnyTextures(dir.file("out.nft").c_str());
    EXPECT_EQ(again[0].width, 8);
    EXPECT_TRUE(storedLevel(again[3], 0).pixels == storedLevel(set[3], 0).pixels);
}

// A fence (cut-out alpha) keeps level 0's share of pixels at alpha 128 or
// more in every level the game draws it with, instead of fading away.
TEST(PictureImport, CutOutAlphaKeepsItsCoverageAcrossLevels)
{
    TempDir dir;
    const std::string path = dir.file("game.tex");
    writeFile(path, writePcTcdt(mh2Textures()));
    // Bars one pixel wide every four pixels: 7 pixels in 16 opaque.
    Bytes fence = gradientPicture(64, 64, 4, true);
    for (unsigned y = 0; y < 64; ++y)
        for (unsigned x = 0; x < 64; ++x)
            fence[(size_t(y) * 64 + x) * 4 + 3] = x % 4 == 0 || y % 4 == 0 ? 255 : 0;
    writeFile(dir.file("fence.png"), pngFile(64, 64, fence));
    GameFileImport(path.c_str(), std::vector<RsString>{dir.file("fence.png").c_str()}, ImportOptions())
        .write(dir.file("out").c_str());
    const TextureSet set = readAnyTextures(dir.file("out").c_str());
    const RasterTexture& texture = set[1];
    ASSERT_EQ(texture.mipSizes.count, 7u);
    for (unsigned level = 0; level < 5; ++level) {
        const RgbaImage image = storedLevel(texture, level);
        unsigned covered = 0;
        for (size_t i = 3; i < image.pixels.size(); i += 4)
            covered += image.pixels[i] >= 128;
        EXPECT_NEAR(double(covered) / (image.width * image.height), 7.0 / 16, 0.07) << "level " << level;
    }
}

namespace {

// The progress of an import: each texture is told made once, in any order,
// and done after it is made, in texture order. A large first texture lets
// the small ones after it finish first.
TEST(PictureImport, TexturesAreToldMadeAsTheyFinishAndDoneInTextureOrder)
{
    TempDir dir;
    std::vector<Mh2TextureSource> sources;
    std::vector<RsString> pictures;
    for (unsigned i = 0; i < 6; ++i) {
        const unsigned side = i == 0 ? 512 : 16;
        const std::string name = "t" + std::to_string(i);
        sources.push_back(makeMh2Texture(name, side, side, Mh2Format::dxt1, 1, i + 1));
        PngOptions named;
        named.textureName = name;
        writeFile(dir.file(name + ".png"), pngFile(side * 2, side * 2, gradientPicture(side * 2, side * 2, i, true), named));
        pictures.push_back(dir.file(name + ".png").c_str());
    }
    const std::string game = dir.file("game.tex");
    writeFile(game, writePcTcdt(sources));
    std::mutex lock;
    unsigned made = 0;
    std::vector<std::string> done;
    ImportOptions options;
    options.textureMade = [&] {
        std::lock_guard<std::mutex> hold(lock);
        ++made;
    };
    options.textureDone = [&](const WrittenTexture& texture) {
        std::lock_guard<std::mutex> hold(lock);
        EXPECT_GT(made, done.size()) << texture.name.c_str();
        done.push_back(texture.name.c_str());
    };
    EXPECT_EQ(failureOf([&] { GameFileImport(game.c_str(), pictures, options); }), "<no failure>");
    EXPECT_EQ(made, 6u);
    EXPECT_EQ(done, (std::vector<std::string>{"t0", "t1", "t2", "t3", "t4", "t5"}));
}

} // namespace
