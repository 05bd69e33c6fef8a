// Manhunt 2 files through korvel-convert into TXD files and back, and the
// sample kept in samples/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "rw/TextureDictionary.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/Mh2Writer.h"
#include "tests/support/ZlibReference.h"

using namespace korvel_test;

namespace {

const std::string samplePath = std::string(KORVEL_SOURCE_DIR) + "/samples/manhunt2-sample.tex";

} // namespace

TEST(Mh2Convert, SampleIsWhatTheWriterMakes)
{
    // KORVEL_UPDATE_SAMPLES=1 writes the sample again after a writer change.
    if (std::getenv("KORVEL_UPDATE_SAMPLES"))
        writeFile(samplePath, mh2Sample());
    // The compressed bytes depend on the zlib build; the dictionary inside
    // them must be the writer's.
    const Bytes sample = readFile(samplePath);
    ASSERT_GT(sample.size(), 8u);
    EXPECT_EQ(std::string(sample.begin(), sample.begin() + 4), "Z2HM");
    const Bytes plain = mh2SamplePlain();
    EXPECT_EQ(getU32(sample, 4), plain.size());
    EXPECT_EQ(zlibUncompress(Bytes(sample.begin() + 8, sample.end()), plain.size()), plain);
}

TEST(Mh2Convert, ConvertsPlainAndCompressedAndReportsBrokenFiles)
{
    TempDir dir;
    const std::string compressed = dir.file("manhunt2-sample.tex");
    const std::string plain = dir.file("plain.tex");
    const std::string broken = dir.file("broken.tex");
    writeFile(compressed, readFile(samplePath));
    writeFile(plain, mh2SamplePlain());
    Bytes damaged = mh2Sample();
    damaged[8] = 0x79; // zlib header: compression method 9
    writeFile(broken, damaged);

    CliRun run = runCli({"--format", "tex", compressed, plain, broken});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("converting file: " + compressed + " [done]\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("converting file: " + plain + " [done]\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("converting file: " + broken + " [failed]\nnot deflated data\n"), std::string::npos)
        << run.out;
    EXPECT_FALSE(fileExists(dir.file("broken.txd")));

    // Both forms give the same TXD: the sample's textures in dictionary order,
    // every level as written, after the DDS header.
    const Bytes txd = readFile(dir.file("manhunt2-sample.txd"));
    EXPECT_EQ(readFile(dir.file("plain.txd")), txd);
    BufferStream in(static_cast<unsigned>(txd.size()), txd.data());
    RwTextureDictionarySection dictionary;
    readTxd(in, dictionary);
    const std::vector<Mh2TextureSource> sources = mh2SampleTextures();
    ASSERT_EQ(dictionary.count, sources.size());
    for (unsigned i = 0; i < dictionary.count; ++i) {
        const Mh2TextureSource& source = sources[i];
        const RwTextureNativeSection& native = dictionary.data[i];
        SCOPED_TRACE(source.name);
        EXPECT_STREQ(native.name.c_str(), source.name.c_str());
        EXPECT_EQ(native.width, source.width);
        EXPECT_EQ(native.height, source.height);
        EXPECT_EQ(native.dxtVersion, static_cast<unsigned>(source.format));
        // DXT5, and 32-bit pixels whose DDS header declares alpha.
        EXPECT_EQ(native.hasAlpha, source.format == Mh2Format::dxt1 ? 0 : 1);
        ASSERT_EQ(native.levels.count, source.levels.size());
        for (unsigned level = 0; level < native.levels.count; ++level)
            EXPECT_EQ(Bytes(native.levels.data[level].bytes(),
                            native.levels.data[level].bytes() + native.levels.data[level].count),
                      source.levels[level])
                << "level " << level;
    }
}
