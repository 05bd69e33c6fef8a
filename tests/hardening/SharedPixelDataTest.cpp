// A small file must never claim far more memory than it holds. Bully texture
// files name their pixel data by block index, so many textures can name one
// large NiPixelData block; each texture copies it, and without a bound a file
// of a few hundred kilobytes would ask for gigabytes. Names are shared the same
// way, and a header declares its blocks and strings by count.
#include <gtest/gtest.h>

#include <string>

#include "core/BufferStream.h"
#include "formats/bully/NifInStream.h"
#include "formats/bully/Nft.h"
#include "tests/support/HeapUse.h"
#include "tests/support/NifWriter.h"

using namespace korvel_test;

namespace {

// The failure of loading `file` with every texture, or "" when it loads.
std::string loadFailure(const Bytes& file)
{
    BufferStream in(static_cast<unsigned>(file.size()), file.data());
    Nft nft;
    try {
        nft.load(in, true);
    } catch (const RsString& failure) {
        return failure.c_str();
    }
    return "";
}

TEST(SharedPixelData, BullyTexturesSharingOneBlockAreBounded)
{
    NifWriter writer;
    // 256 x 256 DXT1: 32 KiB of pixel data.
    unsigned pixels = writer.addPixelData(nifDxtImage(nifDxt1, 256, 256, 1));
    for (unsigned i = 0; i < 2000; ++i)
        writer.addSourceTexture("t" + std::to_string(i) + ".dds", pixels);
    Bytes file = writer.bytes();
    ASSERT_LT(file.size(), 200000u);

    const std::string failure = loadFailure(file);
    EXPECT_NE(failure.find("share their pixel data"), std::string::npos)
        << "2000 copies of one pixel block read from " << file.size() << " bytes: " << failure;
}

// Two textures on one block, as a real file may have, still read.
TEST(SharedPixelData, BullyTexturesMaySharePixelDataWithinBounds)
{
    NifWriter writer;
    unsigned pixels = writer.addPixelData(nifDxtImage(nifDxt1, 64, 64, 1));
    writer.addSourceTexture("a.dds", pixels);
    writer.addSourceTexture("b.dds", pixels);
    Bytes file = writer.bytes();
    BufferStream in(static_cast<unsigned>(file.size()), file.data());
    Nft nft;
    nft.load(in, true);
    ASSERT_EQ(nft.count, 2u);
    EXPECT_EQ(nft.data[0].raster.count, nft.data[1].raster.count);
}

TEST(SharedPixelData, BullyTexturesSharingOneLongNameAreBounded)
{
    NifWriter writer;
    unsigned pixels = writer.addPixelData(nifDxtImage(nifDxt1, 4, 4, 1));
    unsigned name = writer.addString(std::string(100000, 'n') + ".dds");
    for (unsigned i = 0; i < 2000; ++i)
        writer.addBlock("NiSourceTexture", writer.sourceTextureBlock(name, pixels, 0));
    Bytes file = writer.bytes();
    ASSERT_LT(file.size(), 200000u);

    EXPECT_EQ(loadFailure(file), "the texture names of this Bully nft file add up to more than 8 times its " +
                                     std::to_string(file.size()) + " bytes: its textures share their name");
}

// A header may declare a block per six bytes of file and a string per four;
// what the reader keeps for them stays within a small multiple of the file.
TEST(SharedPixelData, BullyHeaderTablesCostMemoryInProportionToTheFile)
{
    NifWriter writer;
    for (unsigned i = 0; i < 200000; ++i) {
        writer.addBlockWithTypeIndex(7, Bytes()); // a type past the table: skipped
        writer.addString("");
    }
    writer.addTexture("a.dds", nifDxtImage(nifDxt1, 4, 4, 1));
    Bytes file = writer.bytes();

    const size_t before = heapBytesInUse();
    BufferStream in(static_cast<unsigned>(file.size()), file.data());
    NifInStream nif(in);
    const size_t held = heapBytesInUse() - before;
    if (held < file.size())
        GTEST_SKIP() << "this allocator does not report the memory it holds";
    EXPECT_LT(held, file.size() * 4) << held << " bytes held for a file of " << file.size();
    EXPECT_EQ(nif.blockCount(), 200002u);
    EXPECT_STREQ(nif.textureName(200000).c_str(), "a");
}

} // namespace
