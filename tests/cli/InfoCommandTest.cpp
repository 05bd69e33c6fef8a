// info: the listing of TXD files and game files as text and as JSON, and the
// reader's message for a malformed file.
#include <gtest/gtest.h>

#include "tests/cli/CliTestSupport.h"
#include "tests/support/Mh2ConsoleWriter.h"
#include "tests/support/Mh2Writer.h"
#include "tests/support/NifWriter.h"
#include "tests/support/D3dTxdWriter.h"
#include "tests/support/StoriesWriter.h"

using namespace korvel_test;

namespace {

// One texture of each format the listing names; the pixel bytes don't matter.
std::vector<TxdTexture> everyFormat()
{
    // Each level's byte count fits its size and format, though the bytes are all zero. DXT1 takes
    // 8 bytes per 4 x 4 block, so 256 x 128 needs 64 * 32 * 8 = 16384 and the next level, 128 x
    // 64, needs 4096. In smoke the 2 x 2 and 1 x 1 levels still fill a whole 16-byte DXT5 block
    // each.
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
    // The whole text is compared, so padding counts: the longest name, wall "old" with ten
    // characters, leaves two spaces before its size, and radar gets seven to line up with it.
    // Quotes stay unescaped in text output. The file without textures is listed without a Direct3D
    // version.
    EXPECT_EQ(run.out,
              "hud.txd (Direct3D 9, RenderWare 3.6.0.3): 5 textures\n"
              "  radar       256x128    DXT1       2 levels  no alpha\n"
              "  glass       4x4        DXT3       1 level   alpha\n"
              "  smoke       8x8        DXT5       4 levels  alpha\n"
              "  sky         2x1        A8R8G8B8   2 levels  alpha\n"
              "  wall \"old\"  1x1        X8R8G8B8   1 level   no alpha\n"
              "empty.txd (RenderWare 3.6.0.3): 0 textures\n");
    EXPECT_EQ(run.err, "");
}

TEST(CliInfo, JsonForScripts)
{
    TempDir dir;
    std::vector<TxdTexture> textures = everyFormat();
    // Keeps radar and glass, one texture without alpha and one with it.
    textures.resize(2);
    textures[1].name = "tab\there\xff"; // a control character and a byte that is no UTF-8
    writeFile(dir.file("a.txd"), txdBytes(textures));
    writeFile(dir.file("empty.txd"), txdBytes({}));
    // Vice City (Direct3D 8, a C888 palette) and San Andreas (device id 2).
    D3dTxdPlan vc;
    vc.stamp = 0x1003FFFF;
    vc.natives.push_back(d3dNative(D3dKind::pal8c888, 8, "menu", 16, 8, 1, 1));
    writeFile(dir.file("vc.txd"), d3dTxdBytes(vc));
    D3dTxdPlan sa;
    // Must come out as the "device" key, which vc.txd, where no id is set, is listed without.
    sa.deviceId = 2;
    sa.natives.push_back(d3dNative(D3dKind::lum8, 9, "grey", 4, 4, 3, 2));
    writeFile(dir.file("sa.txd"), d3dTxdBytes(sa));
    CliRun run = runCli({"info", "--json", "a.txd", "empty.txd", "vc.txd", "sa.txd"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "[\n"
              "  {\"file\": \"a.txd\", \"platform\": \"Direct3D 9\", \"version\": \"3.6.0.3\", \"textures\": [\n"
              "    {\"name\": \"radar\", \"width\": 256, \"height\": 128, \"format\": \"DXT1\", \"levels\": 2, "
              "\"alpha\": false},\n"
              "    {\"name\": \"tab\\u0009here\\u00ff\", \"width\": 4, \"height\": 4, \"format\": \"DXT3\", "
              "\"levels\": 1, \"alpha\": true}\n"
              "  ]},\n"
              "  {\"file\": \"empty.txd\", \"version\": \"3.6.0.3\", \"textures\": []},\n"
              "  {\"file\": \"vc.txd\", \"platform\": \"Direct3D 8\", \"version\": \"3.4.0.3\", \"textures\": [\n"
              "    {\"name\": \"menu\", \"width\": 16, \"height\": 8, \"format\": \"X8R8G8B8\", \"levels\": 1, "
              "\"alpha\": false, \"palette\": 8}\n"
              "  ]},\n"
              "  {\"file\": \"sa.txd\", \"platform\": \"Direct3D 9\", \"version\": \"3.6.0.3\", \"device\": 2, "
              "\"textures\": [\n"
              "    {\"name\": \"grey\", \"width\": 4, \"height\": 4, \"format\": \"L8\", \"levels\": 3, "
              "\"alpha\": false}\n"
              "  ]}\n"
              "]\n");
}

// A malformed file fails with the TXD reader's own message; the files around
// it are still listed and the exit status tells that one failed.
TEST(CliInfo, MalformedFileFailsWithTheReadersMessage)
{
    TempDir dir;
    Bytes good = txdBytes(everyFormat());
    writeFile(dir.file("good.txd"), good);
    // A first texture's raster format lies at byte 28 + 24 + 72 = 124, so a cut at 100 ends inside
    // that texture's header, before any pixels.
    Bytes truncated(good.begin(), good.begin() + 100); // the first texture native is cut off
    writeFile(dir.file("cut.txd"), truncated);
    // The name ends in .txd but the content starts like a DDS file, so the name alone must not get
    // it accepted.
    writeFile(dir.file("not.txd"), {'D', 'D', 'S', ' ', 0, 0, 0, 0, 0, 0, 0, 0});

    // The good file comes last, so it is listed only if the run goes on after both failures.
    CliRun text = runCli({"info", "cut.txd", "not.txd", "good.txd"}, dir.path());
    EXPECT_EQ(text.status, 1);
    std::vector<std::string> errors = linesOf(text.err);
    ASSERT_EQ(errors.size(), 2u) << text.err;
    // rfind with position 0 matches only at the start of the string. The reader's wording after
    // the file name is left open here.
    EXPECT_EQ(errors[0].rfind("korvel-convert: cut.txd: ", 0), 0u) << errors[0];
    const std::string notRead =
        "not.txd is not a TXD, Manhunt 2 tex, Bully nft or Stories chk file: its first bytes match none of them";
    EXPECT_EQ(errors[1], "korvel-convert: not.txd: " + notRead);
    EXPECT_EQ(text.out.rfind("good.txd (Direct3D 9, RenderWare 3.6.0.3): 5 textures\n", 0), 0u) << text.out;

    CliRun json = runCli({"info", "--json", "not.txd"}, dir.path());
    EXPECT_EQ(json.status, 1);
    // With --json the error becomes an entry of the array on standard output, so a script can
    // still parse the result of a failed run.
    EXPECT_EQ(json.out, "[\n  {\"file\": \"not.txd\", \"error\": \"" + notRead + "\"}\n]\n");
}

// A game file is listed as the TXD it converts to, with the format it was
// read as (and a Manhunt 2 dictionary's platform) after its name; what the
// reader wants the user told goes to standard error, as convert prints it.
TEST(CliInfo, GameFilesListedAsTheirConvertedTxd)
{
    NifWriter nif;
    nif.addTexture("textures\\wall_d.dds", nifDxtImage(nifDxt1, 8, 8, 2, 1));
    nif.addTexture("textures\\wall_n.dds", nifTrueColourImage(nifRgba, 4, 4, 1, 2));
    // Stories flag words of both orders in one file: read word by word.
    ChkFile mixed;
    mixed.textures = {palettisedTexture("shop", 4, 3, 8, 2, 0, 1), palettisedTexture("sign", 6, 5, 8, 3, 7, 2)};
    // Only the second texture is mirrored, so no single order fits the whole file and the notice
    // has to appear.
    mixed.textures[1].mirroredWord = true;
    const std::string storiesNotice = "the PS2 flag words fit neither the game's order nor the mirrored one for every "
                                      "texture, so each texture's order was guessed from its own size: check the "
                                      "pictures";
    struct Case {
        const char* file;
        Bytes bytes;
        const char* readAs;
        std::string notice;
    };
    // GLOBAL.TXD holds a Manhunt 2 dictionary despite its extension, so it must be recognised by
    // its content.
    const Case cases[] = {
        {"wall.nft", nif.bytes(), "Bully nft", ""},
        {"door.tex", writeTcdt({makeMh2Texture("door", 16, 16, Mh2Format::dxt1, 3, 1),
                                makeMh2Texture("sign", 8, 4, Mh2Format::bgra32, 1, 2)}),
         "Manhunt 2 tex, PC", ""},
        {"GLOBAL.TXD", ps2Sample(), "Manhunt 2 tex, PS2", ""},
        {"mixed.chk", writeChk(mixed), "Stories chk", storiesNotice},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        writeFile(dir.file(c.file), c.bytes);
        CliRun convert = runCli({"-q", "-o", "out", c.file}, dir.path());
        ASSERT_EQ(convert.status, 0) << convert.out;
        const std::string noticeLine = c.notice.empty() ? "" : "korvel-convert: " + std::string(c.file) + ": " + c.notice + "\n";
        // The notice is expected even though convert runs with -q.
        EXPECT_EQ(convert.err, noticeLine);
        const std::string base = std::string(c.file).substr(0, std::string(c.file).rfind('.'));
        CliRun txd = runCli({"info", "out/" + base + ".txd"}, dir.path());
        // Stops here on failure, because without a colon in the output the substr below would
        // throw.
        ASSERT_EQ(txd.status, 0) << txd.err;

        CliRun info = runCli({"info", c.file}, dir.path());
        EXPECT_EQ(info.status, 0) << info.err;
        // The converted file's listing serves as the reference: everything from its first colon on
        // is kept and only the heading is replaced. For door.tex, "out/door.txd (...): 2 textures"
        // becomes "door.tex (Manhunt 2 tex, PC): 2 textures". The relative path keeps any earlier
        // colon out of the heading.
        const std::string expected =
            std::string(c.file) + " (" + c.readAs + ")" + txd.out.substr(txd.out.find(':'));
        EXPECT_EQ(info.out, expected);
        EXPECT_EQ(info.err, noticeLine);
    }

    // Reads the files the loop left in the shared folder, so it has to run after it.
    CliRun json = runCli({"info", "--json", "GLOBAL.TXD", "wall.nft"}, dir.path());
    EXPECT_EQ(json.status, 0) << json.err;
    std::vector<std::string> lines = linesOf(json.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "  {\"file\": \"GLOBAL.TXD\", \"format\": \"Manhunt 2 tex\", \"platform\": \"PS2\", \"textures\": [");
    // Searched for rather than indexed, since its position depends on how many textures GLOBAL.TXD
    // lists before it. A Bully file has no "platform" key.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  {\"file\": \"wall.nft\", \"format\": \"Bully nft\", \"textures\": ["),
              lines.end())
        << json.out;
}
