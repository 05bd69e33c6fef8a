// Bully files through korvel-convert into TXD files and back, and the sample
// kept in samples/.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "rw/TextureDictionary.h"
#include "tests/support/NifWriter.h"

using namespace korvel_test;

namespace {

// Runs the command-line tool on Bully files and checks both what it prints and the TXD it leaves
// beside each input. Inputs are written or copied into a temporary directory, convert() runs the
// tool there, and readBack() loads the resulting TXD into plain values. convert() returns only
// text, so success and failure are judged by the "[done]" and "[failed]" lines.
const std::string samplePath = std::string(KORVEL_SOURCE_DIR) + "/samples/bully-sample.nft";

// Runs the command-line tool and returns what it printed.
std::string convert(const std::string& arguments)
{
    // The shell splits the arguments at spaces, so one string can carry an option and a path.
    // Error output is merged in, so messages on either stream can be found.
    std::string command = std::string(KORVEL_CLI_PATH) + " --format nft " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    // The returned text holds no "[done]", so the caller's search fails and prints this reason.
    if (!pipe)
        return "cannot run " + command;
    std::string output;
    char buffer[512];
    size_t n;
    // The buffer has no terminating zero, so exactly n bytes are appended; longer output arrives
    // in several rounds.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    pclose(pipe);
    return output;
}

// Holds copies, so the values stay valid after readBack() has released its stream and dictionary.
struct TxdTexture {
    std::string name;
    unsigned dxtVersion;
    unsigned hasAlpha;
    std::vector<Bytes> levels;
};

std::vector<TxdTexture> readBack(const std::string& path)
{
    Bytes bytes = readFile(path);
    BufferStream in(static_cast<unsigned>(bytes.size()), bytes.data());
    RwTextureDictionarySection dictionary;
    readTxd(in, dictionary);
    std::vector<TxdTexture> textures;
    for (const RwTextureNativeSection& native : dictionary) {
        TxdTexture texture{native.name.c_str(), native.dxtVersion, native.hasAlpha, {}};
        for (const TexRasterStream& level : native.levels)
            texture.levels.emplace_back(level.bytes(), level.bytes() + level.count);
        textures.push_back(texture);
    }
    return textures;
}

} // namespace

TEST(NftConvert, SampleIsWhatTheWriterMakes)
{
    // KORVEL_UPDATE_SAMPLES=1 writes the sample again after a writer change.
    if (std::getenv("KORVEL_UPDATE_SAMPLES"))
        writeFile(samplePath, sampleNft());
    // Compared byte for byte, so a change in the writer's output fails here until the stored file
    // is written again.
    EXPECT_EQ(readFile(samplePath), sampleNft());
}

TEST(NftConvert, ConvertsTheSample)
{
    TempDir dir;
    std::string input = dir.file("bully-sample.nft");
    // Converted from a copy, because the TXD is written next to the input.
    writeFile(input, readFile(samplePath));
    std::string output = convert(input);
    EXPECT_NE(output.find("converting file: " + input + " [done]\n"), std::string::npos) << output;
    std::vector<TxdTexture> all = readBack(dir.file("bully-sample.txd"));
    ASSERT_EQ(all.size(), 5u);
    // The four tables run in parallel by dictionary index. A dxtVersion of 0 marks uncompressed
    // pixels.
    const char* names[] = {"Brick_d", "Glass", "Smoke", "Sign", "Brick_n"};
    const unsigned dxtVersions[] = {1, 5, 3, 0, 1};
    const unsigned alphas[] = {0, 1, 1, 1, 0};
    const size_t levelCounts[] = {4, 2, 1, 2, 1};
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(all[i].name, names[i]);
        EXPECT_EQ(all[i].dxtVersion, dxtVersions[i]);
        EXPECT_EQ(all[i].hasAlpha, alphas[i]);
        EXPECT_EQ(all[i].levels.size(), levelCounts[i]);
    }
    NifImage brick = nifDxtImage(nifDxt1, 64, 64, 4, 1);
    // The image holds all its levels in one run. The first is 16 x 16 blocks of 8 bytes, hence
    // 2048.
    EXPECT_EQ(all[0].levels[0], Bytes(brick.pixels.begin(), brick.pixels.begin() + 2048));

    // The second run replaces the TXD of the first. Brick_n, the last entry, is filtered out, so
    // Sign becomes the end of the list.
    output = convert("--diffuse-only " + input);
    EXPECT_NE(output.find("converting file: " + input + " [done]\n"), std::string::npos) << output;
    std::vector<TxdTexture> diffuse = readBack(dir.file("bully-sample.txd"));
    ASSERT_EQ(diffuse.size(), 4u);
    EXPECT_EQ(diffuse[3].name, "Sign");
}

TEST(NftConvert, ByteOrdersLineEndsAndFailures)
{
    TempDir dir;
    NifImage dxt3 = nifDxtImage(nifDxt3, 16, 16, 3, 7);
    for (bool bigEndian : {false, true}) {
        // Line ends vary along with the byte order: the little-endian file has LF, the big-endian
        // one CR LF.
        NifWriter nif(bigEndian, bigEndian);
        nif.addUnrelatedBlocks();
        nif.addTexture("textures\\Glass_d.dds", dxt3);
        writeFile(dir.file(bigEndian ? "big.nft" : "little.nft"), nif.bytes());
    }
    NifWriter normals;
    normals.addTexture("Wall_n.dds", nifDxtImage(nifDxt1, 4, 4, 1));
    writeFile(dir.file("normals.nft"), normals.bytes());
    writeFile(dir.file("broken.nft"), Bytes(60, 'x'));
    NifWriter unsupported;
    NifImage image = nifDxtImage(nifDxt1, 4, 4, 1);
    // Changed after the pixels were made, so the file is well formed except for its format number.
    image.format = 9;
    unsupported.addTexture("Wall.dds", image);
    writeFile(dir.file("unsupported.nft"), unsupported.bytes());

    // The whole directory goes through one run, so a broken file must not stop the others. The
    // order in which files are handled is not checked.
    std::string output = convert(dir.path());
    EXPECT_NE(output.find(dir.file("broken.nft") + " [failed]\nnot a Bully nif\n"), std::string::npos) << output;
    EXPECT_NE(output.find(dir.file("unsupported.nft") + " [failed]\nusuported pixel format\n"), std::string::npos)
        << output;
    EXPECT_FALSE(fileExists(dir.file("broken.txd")));
    EXPECT_FALSE(fileExists(dir.file("unsupported.txd")));
    for (const char* name : {"little.txd", "big.txd"}) {
        SCOPED_TRACE(name);
        std::vector<TxdTexture> textures = readBack(dir.file(name));
        ASSERT_EQ(textures.size(), 1u);
        EXPECT_EQ(textures[0].name, "Glass_d");
        EXPECT_EQ(textures[0].dxtVersion, 3u);
        ASSERT_EQ(textures[0].levels.size(), 3u);
        Bytes joined;
        for (const Bytes& level : textures[0].levels)
            joined.insert(joined.end(), level.begin(), level.end());
        // Both byte orders must give the same pixels: 256, 64 and 16 bytes for the three DXT3
        // levels, 336 together.
        EXPECT_EQ(joined, dxt3.pixels);
    }
    EXPECT_EQ(readBack(dir.file("normals.txd")).size(), 1u);

    // Only a normal map: "difuse only" leaves an empty dictionary.
    convert("--diffuse-only " + dir.file("normals.nft"));
    // An empty dictionary is still a complete TXD: three 12-byte section headers and the 4-byte
    // body of the struct section.
    EXPECT_EQ(readFile(dir.file("normals.txd")).size(), 40u);
    EXPECT_TRUE(readBack(dir.file("normals.txd")).empty());
}
