// A small file must never claim far more memory than it holds. Bully texture
// files name their pixel data by block index, so many textures can name one
// large NiPixelData block; each texture copies it, and without a bound a file
// of a few hundred kilobytes would ask for gigabytes.
#include <gtest/gtest.h>

#include <string>

#include "core/BufferStream.h"
#include "formats/bully/Nft.h"
#include "tests/support/NifWriter.h"

using namespace korvel_test;

namespace {

TEST(SharedPixelData, BullyTexturesSharingOneBlockAreBounded)
{
    NifWriter writer;
    // 256 x 256 DXT1: 32 KiB of pixel data.
    unsigned pixels = writer.addPixelData(nifDxtImage(nifDxt1, 256, 256, 1));
    for (unsigned i = 0; i < 2000; ++i)
        writer.addSourceTexture("t" + std::to_string(i) + ".dds", pixels);
    Bytes file = writer.bytes();
    ASSERT_LT(file.size(), 200000u);

    BufferStream in(static_cast<unsigned>(file.size()), file.data());
    Nft nft;
    try {
        nft.load(in, true);
        ADD_FAILURE() << "2000 copies of one pixel block read from " << file.size() << " bytes";
    } catch (const RsString& failure) {
        EXPECT_NE(std::string(failure.c_str()).find("share their pixel data"), std::string::npos) << failure.c_str();
    }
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

} // namespace
