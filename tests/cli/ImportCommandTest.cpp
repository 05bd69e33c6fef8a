// import and pack end to end: the log, the exit status, --in-place with its
// one backup, and game files that failures and interruptions leave as they
// were.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <sys/wait.h>

#include "tests/cli/CliTestSupport.h"
#include "tests/support/Mh2ConsoleWriter.h"
#include "tests/support/Mh2Writer.h"
#include "tests/support/NifWriter.h"
#include "tests/support/PictureWriter.h"
#include "tests/support/StoriesWriter.h"

using namespace korvel_test;
namespace fs = std::filesystem;

namespace {

// Tests call this again to get the bytes they compare files with, so it must return the same bytes
// on each call. door carries its full chain of 5 levels: 16, 8, 4, 2 and 1 pixels a side.
Bytes manhuntFile()
{
    return writePcTcdt({makeMh2Texture("door", 16, 16, Mh2Format::dxt1, 5, 1),
                        makeMh2Texture("sign", 8, 4, Mh2Format::bgra32, 1, 2)});
}

Bytes bullyFile()
{
    NifWriter nif(true);
    nif.addTexture("textures\\wall_d.dds", nifDxtImage(nifDxt1, 8, 8, 2, 1));
    nif.addTexture("textures\\wall_n.dds", nifTrueColourImage(nifRgba, 4, 4, 1, 2));
    return nif.bytes();
}

// A square DXT1 texture with every level down to 1x1, each byte set to `fill`, so that pictures
// with different fills differ.
TxdTexture dxt1(const std::string& name, uint16_t side, uint8_t fill)
{
    TxdTexture texture{name, side, side, 1, false, {}};
    for (uint16_t s = side; s >= 1; s = static_cast<uint16_t>(s / 2)) {
        // DXT1 stores a 4x4 block in 8 bytes, and a level smaller than a block still takes a whole
        // one, hence the max. Side 32 gives levels of 512, 128, 32, 8, 8 and 8 bytes.
        texture.levels.push_back(Bytes(std::max(1, s / 4) * std::max(1, s / 4) * 8, fill));
        if (s == 1)
            break;
    }
    return texture;
}

std::vector<std::string> filesIn(const TempDir& dir) { return listDirectory(dir.path()); }

} // namespace

TEST(CliImport, WritesTheGameFileAndLogsEachTexture)
{
    TempDir dir;
    writeFile(dir.file("g.tex"), manhuntFile());
    writeFile(dir.file("g.nft"), bullyFile());
    writeFile(dir.file("a.txd"), txdBytes({dxt1("DOOR", 32, 0x11)}));
    writeFile(dir.file("b.txd"), txdBytes({dxt1("wall_N", 8, 0x22), dxt1("wall_d", 8, 0x33)}));

    // DOOR in the TXD replaces door in the game file: names match whatever their case, and the log
    // shows the TXD's spelling.
    CliRun run = runCli({"import", "g.tex", "a.txd", "-o", "new.tex"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "replacing texture: DOOR [done]\n");
    EXPECT_TRUE(readFile(dir.file("g.tex")) == manhuntFile());
    // A run without a command name converts, here writing new.txd beside new.tex, so info can list
    // what the import stored.
    ASSERT_EQ(runCli({"new.tex"}, dir.path()).status, 0);
    run = runCli({"info", "new.txd"}, dir.path());
    // The old door was 16x16 with 5 levels and sign is 8x4, so 32x32 with 6 levels can only come
    // from the imported picture.
    EXPECT_NE(run.out.find("32x32"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("6 levels"), std::string::npos) << run.out;

    run = runCli({"import", "g.nft", "b.txd", "-o", "new.nft", "-q"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "");
    // The unchanged conversion: every texture unchanged, the file as it was.
    ASSERT_EQ(runCli({"g.nft"}, dir.path()).status, 0);
    // g.txd was just converted from g.nft, so each texture equals the one stored. Such textures
    // are logged as unchanged and the output must match the input byte for byte, not merely decode
    // alike.
    run = runCli({"import", "g.nft", "g.txd", "-o", "same.nft"}, dir.path());
    EXPECT_EQ(run.out, "replacing texture: wall_d [unchanged]\nreplacing texture: wall_n [unchanged]\n");
    EXPECT_TRUE(readFile(dir.file("same.nft")) == bullyFile());
}

TEST(CliImport, StoriesFilesTakeTheirConversionAndEdits)
{
    TempDir dir;
    const Bytes game = writeChk(chkSample());
    writeFile(dir.file("g.chk"), game);
    ASSERT_EQ(runCli({"g.chk"}, dir.path()).status, 0);
    // Importing a file's own conversion must reproduce it exactly, so nothing is encoded again
    // when the pixels are the same.
    ASSERT_EQ(runCli({"import", "g.chk", "g.txd", "-o", "same.chk"}, dir.path()).status, 0);
    EXPECT_TRUE(readFile(dir.file("same.chk")) == game);
    // A DXT1 picture of a new size replaces the 8-bit "sign".
    writeFile(dir.file("a.txd"), txdBytes({dxt1("sign", 64, 0x3C)}));
    // The result is checked by converting it back: the reader has to accept a file whose texture
    // changed both size and format.
    CliRun run = runCli({"import", "g.chk", "a.txd", "-o", "new.chk"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(runCli({"new.chk"}, dir.path()).status, 0);
}

TEST(CliImport, InPlaceKeepsTheOriginalOnce)
{
    TempDir dir;
    writeFile(dir.file("g.tex"), manhuntFile());
    writeFile(dir.file("a.txd"), txdBytes({dxt1("door", 32, 0x11)}));
    writeFile(dir.file("b.txd"), txdBytes({dxt1("door", 64, 0x44)}));

    ASSERT_EQ(runCli({"import", "--in-place", "g.tex", "a.txd"}, dir.path()).status, 0);
    EXPECT_TRUE(readFile(dir.file("g.tex.bak")) == manhuntFile());
    const Bytes first = readFile(dir.file("g.tex"));
    // Kept to tell the second import's result from the first's; without it, a second run that
    // changed nothing would pass.
    EXPECT_FALSE(first == manhuntFile());
    // A second import keeps the first backup: the file as the game shipped it.
    ASSERT_EQ(runCli({"import", "g.tex", "b.txd", "--in-place"}, dir.path()).status, 0);
    // Had the second run made a fresh backup, this would hold the first import's result instead of
    // the original.
    EXPECT_TRUE(readFile(dir.file("g.tex.bak")) == manhuntFile());
    EXPECT_FALSE(readFile(dir.file("g.tex")) == first);
    // The listing is compared whole, so a leftover temporary file or a second backup under another
    // name fails the test.
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"a.txd", "b.txd", "g.tex", "g.tex.bak"}));
}

// Usage errors exit with 2; every other failure with 1, its message under
// the failed line, the game file untouched and nothing else left.
TEST(CliImport, FailuresLeaveTheGameFileUntouched)
{
    // `message` is a fragment looked for in standard output followed by standard error, so one
    // table covers usage errors and logged failures alike.
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {{"import", "g.tex", "a.txd"}, 2, "import: give -o OUT or --in-place"},
        {{"import", "g.tex", "a.txd", "-o", "x.tex", "--in-place"}, 2, "excludes"},
        {{"import", "g.tex", "other.txd", "--in-place"}, 1,
         "importing file: g.tex [failed]\nthe texture window of other.txd has no namesake in g.tex: nothing was "
         "written\n"},
        {{"import", "g.tex", "bad.txd", "--in-place"}, 1, "importing file: g.tex [failed]\nbad.txd: "},
        {{"import", "short.tex", "a.txd", "--in-place"}, 1, "importing file: short.tex [failed]\n"},
        {{"import", "g.tex", "a.txd", "-o", "missing/x.tex"}, 1, "failed to open file missing/x.tex"},
        // A TXD file is a target too; its reader's failure names it.
        {{"import", "bad.txd", "a.txd", "-o", "x.tex"}, 1, "importing file: bad.txd [failed]\nbad.txd: "},
        {{"import", "g.tex", "a.txd", "--format", "dxt9", "--in-place"}, 2, "--format"},
        // Files of no kind import takes: named by the kind their name claims.
        {{"import", "g.tex", "Thumbs.db", "--in-place"}, 1,
         "importing file: g.tex [failed]\nThumbs.db is not a TXD, PNG or DDS file: import takes TXD files and PNG "
         "and DDS pictures only\n"},
        {{"import", "g.tex", "photo.png", "--in-place"}, 1,
         "importing file: g.tex [failed]\nphoto.png: not a valide PNG format\n"},
        {{"import", "g.tex", "photo.dds", "--in-place"}, 1, "\nphoto.dds: not a valide DDS format\n"},
        {{"import", "-r", "g.tex", "a.txd", "more", "--in-place"}, 2, "import: -r takes two folders"},
        {{"import", "-r", "g.tex", "a.txd", "-o", "out"}, 1, "korvel-convert: g.tex is not a folder"},
        {{"pack", "a.txd", "-o", "missing/p.tex"}, 1, "packing file: missing/p.tex [failed]\n"},
        {{"pack", "a.txd"}, 2, "--output is required"},
    };
    // Each case gets a fresh folder with the full set of files, so no case depends on what an
    // earlier one left or on the order of the table.
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& argument : c.arguments)
            line += argument + " ";
        SCOPED_TRACE(line);
        TempDir dir;
        writeFile(dir.file("g.tex"), manhuntFile());
        Bytes truncated = manhuntFile();
        // The first 100 bytes are kept, so the file starts like a real dictionary and fails only
        // once its content runs out.
        truncated.resize(100);
        writeFile(dir.file("short.tex"), truncated);
        writeFile(dir.file("a.txd"), txdBytes({dxt1("door", 32, 0x11)}));
        // A well-formed TXD whose only texture, window, is missing from g.tex, which holds door
        // and sign.
        writeFile(dir.file("other.txd"), txdBytes({dxt1("window", 8, 0x11)}));
        Bytes bad = txdBytes({dxt1("door", 8, 0x11)});
        // Cutting the end leaves the beginning intact, so the file is still taken for a TXD and
        // the message comes from the TXD reader. Cases use it both as the source and as the target
        // of an import.
        bad.resize(bad.size() - 20);
        writeFile(dir.file("bad.txd"), bad);
        writeFile(dir.file("Thumbs.db"), {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1});
        // A JPEG's first bytes, under picture names.
        writeFile(dir.file("photo.png"), {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'});
        writeFile(dir.file("photo.dds"), {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'});
        // Listed once all input files exist, so whatever the run adds shows up below: a partial
        // x.tex, a temporary file, or a .bak made before the import failed.
        const std::vector<std::string> before = filesIn(dir);
        const CliRun run = runCli(c.arguments, dir.path());
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE((run.out + run.err).find(c.message), std::string::npos) << run.out << run.err;
        EXPECT_TRUE(readFile(dir.file("g.tex")) == manhuntFile());
        // short.tex is itself the target of one in-place case, so it needs the same check as
        // g.tex.
        EXPECT_TRUE(readFile(dir.file("short.tex")) == truncated);
        EXPECT_EQ(filesIn(dir), before);
    }
}

// A termination request or a kill while a large compressed file is imported
// in place: the game file is either the original or the whole new file,
// never a part, and a request leaves no temporary file.
TEST(CliImport, InterruptionsLeaveAWholeGameFile)
{
    TempDir dir;
    std::vector<Mh2TextureSource> textures;
    // Size makes the run long enough to be hit midway. A 512x512 DXT5 texture with 10 levels takes
    // about 350 KB, so twelve come to some 4.2 MB before compression.
    for (unsigned i = 0; i < 12; ++i)
        textures.push_back(makeMh2Texture("t" + std::to_string(i), 512, 512, Mh2Format::dxt5, 10, i));
    const Bytes original = compressZ2hm(writePcTcdt(textures), 1);
    writeFile(dir.file("g.tex"), original);
    writeFile(dir.file("a.txd"), txdBytes({dxt1("t3", 1024, 0x5A)}));
    // This uninterrupted run serves twice: its duration bounds the random delays, and its output
    // is the only new content accepted below. An in-place import must therefore write the same
    // bytes as one with -o.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(runCli({"import", "g.tex", "a.txd", "-o", "whole.tex"}, dir.path()).status, 0);
    // The signals come at random times within the length of a whole run.
    const auto length = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    const Bytes whole = readFile(dir.file("whole.tex"));

    // The fixed seed repeats the same sequence of random numbers, but the delays still vary
    // between runs because they are scaled by the measured duration.
    std::mt19937 random(7);
    for (const char* signal : {"TERM", "TERM", "TERM", "KILL", "KILL", "KILL"}) {
        // The + 1 makes the full duration a possible delay and avoids a division by zero when the
        // run took less than a millisecond. A run of 200 ms gives delays from 0 to 200.
        const unsigned delay = static_cast<unsigned>(random() % (length.count() + 1));
        SCOPED_TRACE(std::string(signal) + " after " + std::to_string(delay) + " ms");
        // An earlier round may have finished its import, so the original is put back and the
        // backup removed; every round then starts as a first import.
        writeFile(dir.file("g.tex"), original);
        std::remove(dir.file("g.tex.bak").c_str());
        // The import runs in the background, gets the signal after the delay, and is then waited
        // for, so that wait's status becomes the script's. If the import has already ended, kill's
        // complaint is dropped and wait still reports its status. The outer redirection hides the
        // shell's own notice about a killed job. A delay of 250 ms is passed to sleep as 0.250000.
        const std::string script = "cd '" + dir.path() + "' && ('" + KORVEL_CLI_PATH +
                                   "' import --in-place g.tex a.txd >/dev/null 2>&1 & run=$!; sleep " +
                                   std::to_string(delay / 1000.0) + "; kill -" + signal +
                                   " $run 2>/dev/null; wait $run) 2>/dev/null";
        const int raw = std::system(script.c_str());
        const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        const Bytes now = readFile(dir.file("g.tex"));
        // Holds for both signals. The tool has ended by now, since the script waits for it, so the
        // file is read in its final state.
        EXPECT_TRUE(now == original || now == whole);
        if (std::string(signal) == "TERM") {
            // 0 means the import finished before the signal, 130 that the tool stopped itself, and
            // 143 (128 + 15) that SIGTERM ended the process directly, as it can before a handler
            // is in place.
            EXPECT_TRUE(status == 0 || status == 130 || status == 143) << status;
            for (const std::string& name : filesIn(dir))
                EXPECT_TRUE(name == "g.tex" || name == "g.tex.bak" || name == "a.txd" || name == "whole.tex") << name;
        }
        // SIGKILL can't be handled, so a killed run may leave its temporary file. It is tolerated
        // and removed here so that it doesn't carry over into the next round.
        for (const std::string& name : filesIn(dir))
            if (name != "g.tex" && name != "g.tex.bak" && name != "a.txd" && name != "whole.tex")
                std::remove(dir.file(name).c_str());
    }
}

// A folder stands for the TXD files and pictures directly in it, level
// pictures included; the other files are named on one line, and the
// empty texture name is shown as "".
TEST(CliImport, FoldersGiveTheirPicturesAndTxdFiles)
{
    TempDir dir;
    // The second texture has an empty name on purpose: export has to invent a file name for it,
    // and import has to find the texture again.
    const Bytes game = writePcTcdt({makeMh2Texture("door", 16, 16, Mh2Format::dxt1, 3, 1),
                                    makeMh2Texture("", 8, 8, Mh2Format::dxt1, 1, 2)});
    writeFile(dir.file("g.tex"), game);
    ASSERT_EQ(runCli({"export", "g.tex", "--levels", "all", "-o", "pictures"}, dir.path()).status, 0);
    // door's three levels give door.png and two numbered level pictures, while the nameless
    // texture becomes texture.png.
    EXPECT_EQ(listDirectory(dir.file("pictures")),
              (std::vector<std::string>{"door.level1.png", "door.level2.png", "door.png", "texture.png"}));
    writeFile(dir.file("pictures/notes.txt"), {'h', 'i'});
    writeFile(dir.file("pictures/Thumbs.db"), {0xD0, 0xCF});
    // A single zero byte is no PNG, so the import would fail if it read this file or old/door.png
    // below. The successful second run shows that hidden files and sub-folders are passed over.
    writeFile(dir.file("pictures/.hidden.png"), {0});
    fs::create_directories(dir.file("pictures/old"));
    writeFile(dir.file("pictures/old/door.png"), {0});
    // The upper-case extension must still count as a TXD file; otherwise the clash expected below
    // would not arise.
    writeFile(dir.file("pictures/DOOR.TXD"), txdBytes({dxt1("door", 32, 0x11)}));

    CliRun run = runCli({"import", "g.tex", "pictures", "-o", "new.tex"}, dir.path());
    // The TXD file and door.png both replace door.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("both replace the texture door"), std::string::npos) << run.out;
    // Only the two visible files of other kinds are named, in byte order, which puts capitals
    // first. The hidden picture and the sub-folder are left out without a word.
    EXPECT_EQ(run.err, "korvel-convert: pictures: skipped, not TXD, PNG or DDS files: Thumbs.db, notes.txt\n");
    std::remove(dir.file("pictures/DOOR.TXD").c_str());

    run = runCli({"import", "g.tex", "pictures", "-o", "new.tex"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // The level pictures join door.png in one replacement, so door is logged once. texture.png
    // goes back to the nameless texture, so the file name alone can't be what decides the match.
    EXPECT_EQ(run.out, "replacing texture: door [unchanged]\nreplacing texture: \"\" [unchanged]\n");
    EXPECT_TRUE(readFile(dir.file("new.tex")) == game);
}

TEST(CliPack, LogsEachTextureAndCompresses)
{
    TempDir dir;
    writeFile(dir.file("a.txd"), txdBytes({dxt1("door", 16, 0x11), dxt1("Sign", 8, 0x22)}));
    CliRun run = runCli({"pack", "a.txd", "-o", "p.tex", "--compress"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "packing texture: door [done]\npacking texture: Sign [done]\n");
    // With --compress the file starts with Z; the conversion that follows shows that it can be
    // read back.
    EXPECT_EQ(readFile(dir.file("p.tex"))[0], 'Z');
    ASSERT_EQ(runCli({"p.tex"}, dir.path()).status, 0);
    // Equal bytes mean that packing and converting back keep the names with their case, the order
    // of the textures and every level.
    EXPECT_TRUE(readFile(dir.file("p.txd")) == readFile(dir.file("a.txd")));
}

// export writes pictures that import takes back unchanged, PNG and DDS; two
// files export into a folder each.
TEST(CliExport, PicturesGoBackUnchanged)
{
    TempDir dir;
    writeFile(dir.file("g.tex"), manhuntFile());
    writeFile(dir.file("a.txd"), txdBytes({dxt1("door", 32, 0x11)}));
    for (const char* as : {"png", "dds"}) {
        SCOPED_TRACE(as);
        // `as` is both the picture format and the output folder, which keeps the PNG and DDS
        // rounds apart.
        const CliRun exported = runCli({"export", "g.tex", "--as", as, "-o", as}, dir.path());
        ASSERT_EQ(exported.status, 0) << exported.out << exported.err;
        EXPECT_EQ(linesOf(exported.out).back(), "exporting file: g.tex [done]");
        std::vector<std::string> arguments = {"import", "g.tex", "-o", std::string("back-") + as + ".tex"};
        // The pictures are passed one by one, not as a folder, which covers the other way of
        // giving import several sources.
        for (const std::string& name : listDirectory(dir.file(as)))
            arguments.push_back(std::string(as) + "/" + name);
        const CliRun imported = runCli(arguments, dir.path());
        ASSERT_EQ(imported.status, 0) << imported.out << imported.err;
        EXPECT_NE(imported.out.find("[unchanged]"), std::string::npos);
        // The log check above is met by a single unchanged texture; comparing the whole file
        // covers the rest.
        EXPECT_TRUE(readFile(dir.file(std::string("back-") + as + ".tex")) == manhuntFile());
    }
    const CliRun both = runCli({"export", "g.tex", "a.txd", "-o", "both", "--levels", "all"}, dir.path());
    ASSERT_EQ(both.status, 0) << both.out << both.err;
    // With several inputs, each folder takes its input's full file name, extension included.
    EXPECT_EQ(listDirectory(dir.file("both")), (std::vector<std::string>{"a.txd", "g.tex"}));
    EXPECT_TRUE(fileExists(dir.file("both/a.txd/door.png")));
    EXPECT_EQ(runCli({"export", "g.tex", "--as", "tga", "-o", "x"}, dir.path()).status, 2);
}

// A translucent picture for a Wii CMPR texture: the line says the texture now
// has an IA8 alpha image; a --format the Wii can't store fails at once.
TEST(CliImport, WiiSaysWhenATextureGetsAnAlphaImage)
{
    TempDir dir;
    writeFile(dir.file("wii.tex"), wiiSample());
    Bytes rgba = gradientPicture(16, 16, 2);
    PngOptions named;
    // The picture's file is called wall.png, but the name stored inside it is wall_brick. The log
    // line below shows that the stored name picks the texture.
    named.textureName = "wall_brick";
    writeFile(dir.file("wall.png"), pngFile(16, 16, rgba, named));
    CliRun run = runCli({"import", "wii.tex", "wall.png", "-o", "new.tex"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "replacing texture: wall_brick (now CMPR with an IA8 alpha image) [done]\n");
    run = runCli({"import", "--format", "dxt5", "wii.tex", "wall.png", "-o", "other.tex"}, dir.path());
    // The status is 1, not 2: dxt5 is a format the option knows, unlike dxt9 in the failure table,
    // and is refused only because the target is a Wii file.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("takes --format dxt1 (CMPR) and argb (RGBA8;"), std::string::npos) << run.out;
    EXPECT_FALSE(fileExists(dir.file("other.tex")));
}
