// info: the listing of TXD files as text and as JSON, and the reader's
// message for a malformed file.
#include <gtest/gtest.h>

#include "tests/cli/CliTestSupport.h"

using namespace korvel_test;

namespace {

// One texture of each format the listing names; the pixel bytes don't matter.
std::vector<TxdTexture> everyFormat()
{
    return {
        {"radar", 256, 128, 1, false, {Bytes(16384), Bytes(4096)}},
        {"glass", 4, 4, 3, true, {Bytes(16)}},
        {"smoke", 8, 8, 5, true, {Bytes(64), Bytes(16), Bytes(16), Bytes(16)}},
        {"sky", 2, 1, 0, true, {Bytes(8), Bytes(4)}},
        {"wall \"old\"", 1, 1, 0, false, {Bytes(4)}},
    };
}

} // namespace

TEST(CliInfo, TextListsOneLinePerTexture)
{
    TempDir dir;
    writeFile(dir.file("hud.txd"), txdBytes(everyFormat()));
    writeFile(dir.file("empty.txd"), txdBytes({}));
    CliRun run = runCli({"info", "hud.txd", "empty.txd"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "hud.txd: 5 textures\n"
              "  radar       256x128    DXT1       2 levels  no alpha\n"
              "  glass       4x4        DXT3       1 level   alpha\n"
              "  smoke       8x8        DXT5       4 levels  alpha\n"
              "  sky         2x1        A8R8G8B8   2 levels  alpha\n"
              "  wall \"old\"  1x1        X8R8G8B8   1 level   no alpha\n"
              "empty.txd: 0 textures\n");
    EXPECT_EQ(run.err, "");
}

TEST(CliInfo, JsonForScripts)
{
    TempDir dir;
    std::vector<TxdTexture> textures = everyFormat();
    textures.resize(2);
    textures[1].name = "tab\there\xff"; // a control character and a byte that is no UTF-8
    writeFile(dir.file("a.txd"), txdBytes(textures));
    writeFile(dir.file("empty.txd"), txdBytes({}));
    CliRun run = runCli({"info", "--json", "a.txd", "empty.txd"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "[\n"
              "  {\"file\": \"a.txd\", \"textures\": [\n"
              "    {\"name\": \"radar\", \"width\": 256, \"height\": 128, \"format\": \"DXT1\", \"levels\": 2, "
              "\"alpha\": false},\n"
              "    {\"name\": \"tab\\u0009here\\u00ff\", \"width\": 4, \"height\": 4, \"format\": \"DXT3\", "
              "\"levels\": 1, \"alpha\": true}\n"
              "  ]},\n"
              "  {\"file\": \"empty.txd\", \"textures\": []}\n"
              "]\n");
}

// A malformed file fails with the TXD reader's own message; the files around
// it are still listed and the exit status tells that one failed.
TEST(CliInfo, MalformedFileFailsWithTheReadersMessage)
{
    TempDir dir;
    Bytes good = txdBytes(everyFormat());
    writeFile(dir.file("good.txd"), good);
    Bytes truncated(good.begin(), good.begin() + 100); // the first texture native is cut off
    writeFile(dir.file("cut.txd"), truncated);
    writeFile(dir.file("not.txd"), {'T', 'C', 'D', 'T', 0, 0, 0, 0, 0, 0, 0, 0});

    CliRun text = runCli({"info", "cut.txd", "not.txd", "good.txd"}, dir.path());
    EXPECT_EQ(text.status, 1);
    std::vector<std::string> errors = linesOf(text.err);
    ASSERT_EQ(errors.size(), 2u) << text.err;
    EXPECT_EQ(errors[0].rfind("korvel-convert: cut.txd: ", 0), 0u) << errors[0];
    EXPECT_EQ(errors[1], "korvel-convert: not.txd: not a valide TXD format");
    EXPECT_EQ(text.out.rfind("good.txd: 5 textures\n", 0), 0u) << text.out;

    CliRun json = runCli({"info", "--json", "not.txd"}, dir.path());
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json.out, "[\n  {\"file\": \"not.txd\", \"error\": \"not a valide TXD format\"}\n]\n");
}
