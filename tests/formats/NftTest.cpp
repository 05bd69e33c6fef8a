// Bully texture dictionaries: the NiSourceTexture walk, texture names, the
// "difuse only" filter and the failures of broken source textures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/bully/Nft.h"
#include "tests/support/NifWriter.h"

using namespace korvel_test;

namespace {

// Builds nif files in memory with NifWriter, loads them into an Nft and compares names, sizes and
// pixels with what was put in. Loading goes through load(), whose last argument turns the diffuse
// filter off when true. namesOf() lists the names in dictionary order, so one comparison covers
// order, number and spelling. For broken files failureOf() turns the thrown RsString into text,
// and a load that succeeds gives "no failure", which matches none of the expected messages.
void load(Nft& nft, const Bytes& file, bool allTextures)
{
    BufferStream in(static_cast<unsigned>(file.size()), file.data());
    nft.load(in, allTextures);
}

std::vector<std::string> namesOf(const Nft& nft)
{
    std::vector<std::string> names;
    for (const NifTexture& texture : nft)
        names.push_back(texture.name.c_str());
    return names;
}

std::string failureOf(const Bytes& file)
{
    try {
        Nft nft;
        load(nft, file, true);
    } catch (const RsString& failure) {
        return failure.c_str();
    }
    return "no failure";
}

} // namespace

TEST(Nft, TexturesInBlockOrderInEitherByteOrder)
{
    for (bool bigEndian : {false, true})
        for (bool crlf : {false, true}) {
            SCOPED_TRACE(std::string(bigEndian ? "big-endian" : "little-endian") + (crlf ? ", CR LF" : ", LF"));
            NifWriter nif(bigEndian, crlf);
            nif.addUnrelatedBlocks();
            NifImage dxt5 = nifDxtImage(nifDxt5, 16, 8, 3, 5);
            // The pixel data come after their source texture here.
            nif.addSourceTexture("textures\\world\\Roof_d.dds", 3, 2);
            nif.addPixelData(dxt5);
            // Both slashes separate directories, and the dot in "hud.tex" belongs to a directory,
            // so the name is "icon" and not "hud".
            nif.addTexture("hud.tex/icon", nifDxtImage(nifDxt1, 4, 4, 1));
            nif.addTexture("Wall", nifTrueColourImage(nifRgb, 2, 2, 1));
            Nft nft;
            load(nft, nif.bytes(), true);
            EXPECT_EQ(namesOf(nft), (std::vector<std::string>{"Roof_d", "icon", "Wall"}));
            ASSERT_EQ(nft.count, 3u);
            EXPECT_EQ(nft.data[0].dxtVersion, 5);
            EXPECT_EQ(nft.data[0].width, 16);
            EXPECT_EQ(nft.data[0].height, 8);
            // The raster holds all levels in a row: 16 x 8, 8 x 4 and 4 x 2 in DXT5 take 128, 32
            // and 16 bytes.
            EXPECT_EQ(Bytes(nft.data[0].raster.bytes(), nft.data[0].raster.bytes() + nft.data[0].raster.count),
                      dxt5.pixels);
            EXPECT_EQ(nft.data[1].dxtVersion, 1);
            EXPECT_EQ(nft.data[2].dxtVersion, 0);
        }
}

TEST(Nft, DiffuseOnlyKeepsDiffuseNames)
{
    // The names probe the filter. "_d" and names without a suffix stay, "_n" and "_s" go, and so
    // does "_D", as case counts. The two-letter "ab" and the empty name are dropped as well.
    // "Wall_d.b_n" stays because the extension is cut before the suffix is looked at.
    const char* fileNames[] = {"tex\\Wall_d.dds", "Wall.dds", "Wall_n.dds", "Wall_s", "x/Wall_D.dds",
                               "ab.dds",         "a_d.png",  ".dds",       "Wall_d.b_n"};
    NifWriter nif;
    for (const char* fileName : fileNames)
        nif.addTexture(fileName, nifDxtImage(nifDxt1, 4, 4, 1));
    Bytes file = nif.bytes();
    Nft all, diffuse;
    load(all, file, true);
    load(diffuse, file, false);
    EXPECT_EQ(namesOf(all), (std::vector<std::string>{"Wall_d", "Wall", "Wall_n", "Wall_s", "Wall_D", "ab", "a_d",
                                                      "", "Wall_d"}));
    EXPECT_EQ(namesOf(diffuse), (std::vector<std::string>{"Wall_d", "Wall", "a_d", "Wall_d"}));
}

TEST(Nft, FilesWithoutTexturesAndSharedNames)
{
    NifWriter empty;
    empty.addUnrelatedBlocks();
    Nft none;
    load(none, empty.bytes(), true);
    // A file without source textures is no failure; it loads as an empty dictionary.
    EXPECT_EQ(none.count, 0u);

    // Two source textures with one file name and one pixel data block.
    NifWriter nif(true);
    unsigned pixels = nif.addPixelData(nifDxtImage(nifDxt1, 8, 8, 2));
    nif.addSourceTexture("Wall_d.dds", pixels);
    nif.addSourceTexture("Wall_d.dds", pixels);
    Nft twice;
    load(twice, nif.bytes(), false);
    // Equal names are not merged, and each entry gets the pixels although both refer to one block.
    ASSERT_EQ(namesOf(twice), (std::vector<std::string>{"Wall_d", "Wall_d"}));
    EXPECT_EQ(twice.data[1].mipSizes.count, 2u);
    // The 40 bytes are both DXT1 levels: 32 for 8 x 8 and 8 for 4 x 4.
    EXPECT_EQ(std::memcmp(twice.data[0].raster.bytes(), twice.data[1].raster.bytes(), 40), 0);
}

TEST(Nft, BrokenSourceTexturesFail)
{
    struct Case {
        const char* what;
        std::string message;
        // A plain function pointer, so the lambdas below can capture nothing and each builds its
        // file from scratch.
        Bytes (*build)();
    };
    // The first case refers to no block at all, the second to an existing block of the wrong type,
    // a NiNode. The count 0x40000000 times 4 bytes is 4294967296, one more than 32 bits hold; the
    // message shows 4294967295, so the size is capped and does not wrap to 0. Position 8 lies just
    // after the name index and the count.
    const Case cases[] = {
        {"an external texture", "invalide section index",
         [] {
             NifWriter nif;
             nif.addSourceTexture("Wall_d.dds", 0xFFFFFFFF);
             return nif.bytes();
         }},
        {"a pixel data reference to another source texture", "invalide section index",
         [] {
             NifWriter nif;
             nif.addSourceTexture("Wall_d.dds", 1);
             nif.addBlock("NiNode", Bytes(100));
             return nif.bytes();
         }},
        {"a source texture of 2 bytes", "offset out of stream: no offset 4 in stream of size 2",
         [] {
             NifWriter nif;
             nif.addBlock("NiSourceTexture", Bytes(2));
             return nif.bytes();
         }},
        {"an extra data count the block cannot hold", "offset out of stream: can`t skip 4294967295 byte from position 8",
         [] {
             NifWriter nif;
             Bytes block = nif.sourceTextureBlock(nif.addString("Wall_d.dds"), 0, 0);
             storeLE32(&block[4], 0x40000000); // extra data count
             nif.addBlock("NiSourceTexture", block);
             return nif.bytes();
         }},
        {"a file name index past the strings", "Array index out of bounds: no index 5 in Array with 1 elements",
         [] {
             NifWriter nif;
             nif.addString("Wall_d.dds");
             nif.addBlock("NiSourceTexture", nif.sourceTextureBlock(5, 0, 0));
             return nif.bytes();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole message is compared, so its spelling has to match the reader's exactly.
        EXPECT_EQ(failureOf(c.build()), c.message);
    }
}
