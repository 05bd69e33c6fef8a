// Stories files through korvel-convert into TXD files and back, and the
// sample kept in samples/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "rw/TextureDictionary.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/StoriesWriter.h"

using namespace korvel_test;

namespace {

const std::string samplePath = std::string(KORVEL_SOURCE_DIR) + "/samples/stories-sample.chk";

void readBack(const std::string& path, RwTextureDictionarySection& dictionary)
{
    Bytes bytes = readFile(path);
    BufferStream in(static_cast<unsigned>(bytes.size()), bytes.data());
    readTxd(in, dictionary);
}

} // namespace

TEST(StoriesConvert, SampleIsWhatTheWriterMakes)
{
    // KORVEL_UPDATE_SAMPLES=1 writes the sample again after a writer change.
    if (std::getenv("KORVEL_UPDATE_SAMPLES"))
        writeFile(samplePath, writeChk(chkSample()));
    EXPECT_EQ(readFile(samplePath), writeChk(chkSample()));
}

TEST(StoriesConvert, ConvertsTheSampleAndReportsBrokenFiles)
{
    TempDir dir;
    std::string input = dir.file("stories-sample.chk");
    writeFile(input, readFile(samplePath));
    Bytes broken = readFile(samplePath);
    broken[32] = 7;
    writeFile(dir.file("broken.chk"), broken);

    CliRun run = runCli({"--format", "chk", input, dir.file("broken.chk")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("converting file: " + input + " [done]\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(dir.file("broken.chk") + " [failed]\nnot a valide Stories texture dictionary\n"),
              std::string::npos)
        << run.out;
    EXPECT_FALSE(fileExists(dir.file("broken.txd")));

    RwTextureDictionarySection txd;
    readBack(dir.file("stories-sample.txd"), txd);
    ChkFile sample = chkSample();
    ASSERT_EQ(txd.count, sample.textures.size());
    for (unsigned i = 0; i < txd.count; ++i) {
        const ChkTexture& source = sample.textures[i];
        RwTextureNativeSection& native = txd.data[i];
        SCOPED_TRACE(source.name);
        EXPECT_STREQ(native.name.c_str(), source.name.c_str());
        EXPECT_EQ(native.width, source.width());
        EXPECT_EQ(native.height, source.height());
        EXPECT_EQ(native.dxtVersion, 0);
        EXPECT_EQ(native.hasAlpha, 1); // the patterns use translucent alpha
        std::vector<uint32_t> sizes;
        Bytes pixels;
        for (const TexRasterStream& level : native.levels) {
            sizes.push_back(level.count);
            pixels.insert(pixels.end(), level.bytes(), level.bytes() + level.count);
        }
        EXPECT_EQ(sizes, chkExpectedLevelSizes(source));
        EXPECT_EQ(pixels, chkExpectedPixels(source));
    }
}
