// import --add and --remove on TXD files: textures appended in the file's own
// platform and version, textures dropped, the count following and every
// other chunk byte for byte; game files refused.
#include <gtest/gtest.h>

#include <cstring>

#include "core/BufferStream.h"
#include "formats/Import.h"
#include "rw/TextureDictionary.h"
#include "texture/Decode.h"
#include "tests/support/D3dTxdWriter.h"
#include "tests/support/Mh2Writer.h"
#include "tests/support/PictureWriter.h"
#include "tests/support/RwParser.h"
#include "tests/support/TxdBytes.h"

using namespace korvel_test;

namespace {

// A Vice City file: Direct3D 8 natives stamped 3.4.0.3, one with a sky
// mipmap chunk a PS2 conversion left, and sector padding after it.
D3dTxdPlan viceCityFile()
{
    D3dTxdPlan plan;
    plan.stamp = 0x1003FFFF;
    // Natives 0, 1 and 2, in this order: the tests find glass at index 2 and expect names to shift
    // down when sign is dropped. The three kinds cover palettised, block-compressed and plain
    // 32-bit data.
    for (auto [kind, name] : {std::pair{D3dKind::pal8, "sign"}, std::pair{D3dKind::dxt1, "road"},
                              std::pair{D3dKind::c8888, "glass"}}) {
        D3dNativeSpec native = d3dNative(kind, 8, name, 16, 16, 2, 7);
        // Each native carries three stamps of its own besides the dictionary's. Setting all of
        // them to the plan's value makes the target uniform, so a single expected stamp serves for
        // every texture.
        native.stamp = native.structStamp = native.extensionStamp = 0x1003FFFF;
        plan.natives.push_back(native);
    }
    plan.natives[1].extension = {0x10, 1, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0, 0x10, 0xC0, 0x0F, 0, 0};
    // 2048 zero bytes after the dictionary, belonging to no texture. The first test looks for them
    // again at the very end of the result.
    plan.trailing = Bytes(2048 - 0, 0);
    return plan;
}

// Bytes of one native chunk, its 12-byte header included. The index must be below the file's
// texture count, as nothing here checks it.
std::string nativeBytes(const Bytes& file, unsigned index)
{
    // The first native starts at 28: the dictionary's header (12), its struct's header (12) and
    // the struct's 4 bytes. Each step then adds a header and the size stored 4 bytes into it, so a
    // native of 500 bytes at 28 puts the next at 540.
    size_t at = 28;
    for (unsigned i = 0; i < index; ++i)
        at += 12 + getU32(file, at + 4);
    return std::string(file.begin() + at, file.begin() + at + 12 + getU32(file, at + 4));
}

RwTextureDictionarySection readBack(const Bytes& file)
{
    BufferStream in(static_cast<unsigned>(file.size()), file.data());
    RwTextureDictionarySection dictionary;
    readTxd(in, dictionary);
    return dictionary;
}

// Runs one import and returns what it wrote. The output goes to out.txd and not over the target,
// so a test can import into the same target again and start from its original textures; a second
// call replaces the first one's output.
Bytes imported(const std::string& target, const std::vector<std::string>& files, const ImportOptions& options,
               const TempDir& dir)
{
    std::vector<RsString> paths;
    for (const std::string& file : files)
        paths.push_back(file.c_str());
    GameFileImport import(target.c_str(), paths, options);
    const std::string out = dir.file("out.txd");
    import.write(out.c_str());
    return readFile(out);
}

} // namespace

TEST(TxdAddRemove, AddsInTheFilesOwnPlatformAndRemovesByName)
{
    TempDir dir;
    const std::string target = dir.file("vc.txd");
    const Bytes original = d3dTxdBytes(viceCityFile());
    writeFile(target, original);
    const Bytes picture = gradientPicture(8, 8, 3);
    writeFile(dir.file("Decal.png"), pngFile(8, 8, picture));
    // ROAD differs from the target's road only in case and so replaces it, while kerb matches
    // nothing and is appended. One file thus takes both paths.
    writeFile(dir.file("extra.txd"),
              txdBytes({{"ROAD", 8, 8, 1, false, makeMh2Texture("r", 8, 8, Mh2Format::dxt1, 1, 2).levels},
                        {"kerb", 8, 8, 1, false, makeMh2Texture("k", 8, 8, Mh2Format::dxt1, 1, 3).levels}}));

    ImportOptions options;
    options.add = true;
    // Upper case on purpose: the target spells it sign, and removal has to find it all the same.
    options.remove = {"SIGN"};
    const Bytes result = imported(target, {dir.file("Decal.png"), dir.file("extra.txd")}, options, dir);
    const RwTextureDictionarySection read = readBack(result);
    // sign dropped; road replaced by its namesake in extra.txd (whose name
    // it takes); glass kept; Decal and kerb appended in the order given.
    ASSERT_EQ(read.count, 4u);
    // From sign, road, glass: dropping sign moves road to 0 and glass to 1, and the additions
    // follow at 2 and 3.
    const char* names[] = {"ROAD", "glass", "Decal", "kerb"};
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_STREQ(read.data[i].name.c_str(), names[i]);
    EXPECT_EQ(read.deviceId, 0u);
    EXPECT_EQ(read.stamp, 0x1003FFFFu);
    // The kept native and the sector padding, byte for byte.
    EXPECT_EQ(nativeBytes(result, 1), nativeBytes(original, 2));
    EXPECT_EQ(Bytes(result.end() - 2048, result.end()), Bytes(2048, 0));
    // Only the two appended textures, which must take platform and stamps from the target and not
    // from the files they came in.
    for (unsigned i = 2; i < 4; ++i) {
        const RwTextureNativeSection& added = read.data[i];
        SCOPED_TRACE(added.name.c_str());
        EXPECT_EQ(added.layout.platform, 8u);
        EXPECT_EQ(added.layout.stamp, 0x1003FFFFu);
        EXPECT_EQ(added.layout.structStamp, 0x1003FFFFu);
        EXPECT_EQ(added.layout.extensionStamp, 0x1003FFFFu);
        EXPECT_TRUE(added.layout.extension.empty());
        // The filter word of a texture without further levels; both additions have just one.
        EXPECT_EQ(added.filterFlags, 0x1102u);
    }
    // The picture goes in as its pixels.
    const uint8_t* level0 = nullptr;
    unsigned size = 0;
    // The callback runs for each level, so the null check keeps the first. The pointer leads into
    // read's own data, which outlives its use below.
    read.data[2].levels.forEachLevel([&](const uint8_t* bytes, unsigned n) {
        if (!level0) {
            level0 = bytes;
            size = n;
        }
    });
    EXPECT_EQ(decodeLevel(read.data[2], 0, level0, size).pixels, picture);

    // A second opinion from a parser outside this code. Where it isn't installed these checks are
    // skipped and the test can still pass.
    if (rwParserAvailable()) {
        const std::string path = dir.file("check.txd");
        writeFile(path, result);
        const RwParserResult parsed = readWithRwParser(path);
        ASSERT_TRUE(parsed.ok) << parsed.message;
        ASSERT_EQ(parsed.textures.size(), 4u);
        EXPECT_EQ(parsed.textures[2].platform, 8u);
        EXPECT_EQ(parsed.textures[2].level0, picture);
        for (uint32_t stamp : parsed.stamps)
            EXPECT_EQ(stamp, 0x1003FFFFu);
    }

    // Removing alone: the count follows, the rest stays.
    ImportOptions removing;
    // Taken from the untouched target, so all three textures are there again. The names are given
    // in another order than the file holds them.
    removing.remove = {"glass", "road"};
    const RwTextureDictionarySection left = readBack(imported(target, {}, removing, dir));
    ASSERT_EQ(left.count, 1u);
    EXPECT_STREQ(left.data[0].name.c_str(), "sign");
    // What stays is still palettised, not turned into 32-bit pixels.
    EXPECT_EQ(left.data[0].layout.paletteDepth, 8);
}

TEST(TxdAddRemove, RefusalsWriteNothing)
{
    TempDir dir;
    const std::string target = dir.file("vc.txd");
    writeFile(target, d3dTxdBytes(viceCityFile()));
    const std::string game = dir.file("maps.tex");
    writeFile(game, writeTcdt({makeMh2Texture("road", 8, 8, Mh2Format::dxt1, 1, 1)}));
    writeFile(dir.file("road.png"), pngFile(16, 16, gradientPicture(16, 16, 1, true)));
    // 32 characters, one more than a TXD name can have.
    writeFile(dir.file(std::string(32, 'x') + ".png"), pngFile(4, 4, gradientPicture(4, 4, 2)));
    writeFile(dir.file("Sign.png"), pngFile(4, 4, gradientPicture(4, 4, 4)));
    writeFile(dir.file("sign.dds"), ddsFile("", 4, 4, 1, Bytes(64, 0x80)));

    ImportOptions add;
    add.add = true;
    ImportOptions removeRoad;
    removeRoad.remove = {"road"};
    ImportOptions removeNone;
    removeNone.remove = {"bridge"};
    // DIR stands for the temporary directory, whose path is known only when the test runs; file
    // names are relative to it.
    const struct {
        std::string target;
        std::vector<std::string> files;
        const ImportOptions* options;
        std::string message;
    } cases[] = {
        {game, {"road.png"}, &add, "DIR/maps.tex is a game file, whose records are fixed: --add and --remove edit "
                                   "TXD files only"},
        {game, {}, &removeRoad, "DIR/maps.tex is a game file, whose records are fixed: --add and --remove edit TXD "
                                "files only"},
        {target, {}, &removeNone, "DIR/vc.txd holds no texture bridge to remove: nothing was written"},
        {target, {"road.png"}, &removeRoad, "the texture road is both replaced and removed: nothing was written"},
        {target, {std::string(32, 'x') + ".png"}, &add,
         "the texture name " + std::string(32, 'x') + " is longer than the 31 characters a TXD holds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<RsString> paths;
        for (const std::string& file : c.files)
            paths.push_back(dir.file(file).c_str());
        // Both the constructor and write are inside the try: a refusal may come from either, as
        // long as no file results.
        try {
            GameFileImport import(c.target.c_str(), paths, *c.options);
            import.write(dir.file("never.txd").c_str());
            ADD_FAILURE() << "imported";
        } catch (const RsString& failure) {
            std::string expected = c.message;
            for (size_t at; (at = expected.find("DIR")) != std::string::npos;)
                expected.replace(at, 3, dir.path());
            EXPECT_EQ(std::string(failure.c_str()), expected);
        }
        // Checked after every case in the one shared directory, so output left by a refused import
        // shows at once.
        EXPECT_FALSE(fileExists(dir.file("never.txd")));
    }
}
