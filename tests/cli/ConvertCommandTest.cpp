// convert end to end: format detection, recursive scans mirrored under an
// output folder, parallel runs that match serial ones byte for byte, and
// large batches.
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>
#include <unistd.h>

#include "tests/cli/CliTestSupport.h"
#include "tests/support/Mh2Writer.h"
#include "tests/support/NifWriter.h"
#include "tests/support/StoriesWriter.h"

using namespace korvel_test;
namespace fs = std::filesystem;

namespace {

// A small Bully file: a diffuse DXT1 texture and a normal map, told apart
// by `seed`.
Bytes bullyFile(uint8_t seed = 1)
{
    NifWriter nif;
    nif.addTexture("textures\\wall_d.dds", nifDxtImage(nifDxt1, 8, 8, 2, seed));
    nif.addTexture("textures\\wall_n.dds", nifTrueColourImage(nifRgba, 4, 4, 1, seed));
    return nif.bytes();
}

// A small Manhunt 2 dictionary: a DXT1 texture with mip levels and a 32-bit one.
Bytes manhuntFile(unsigned seed = 1)
{
    return writeTcdt({makeMh2Texture("door", 16, 16, Mh2Format::dxt1, 3, seed),
                      makeMh2Texture("sign", 8, 4, Mh2Format::bgra32, 1, seed + 1)});
}

// A small Stories dictionary: a 32-bit and a palettised texture.
Bytes storiesFile(unsigned seed = 1)
{
    ChkFile file;
    file.textures = {trueColourTexture("sky", 3, 2, false, seed), palettisedTexture("shop", 4, 3, 8, 2, 0, seed + 1)};
    return writeChk(file);
}

void makeDirectories(const std::string& path)
{
    fs::create_directories(path);
}

// Every regular file under `root`, as paths relative to it, sorted.
std::vector<std::string> treeOf(const std::string& root)
{
    std::vector<std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file())
            files.push_back(fs::relative(it->path(), root).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

std::string doneLine(const std::string& path)
{
    return "converting file: " + path + " [done]";
}

} // namespace

// Each file's reader is chosen by its first bytes, whatever its name; files
// of no known kind fail with a message saying so.
TEST(CliConvert, DetectsEachFilesFormat)
{
    TempDir dir;
    writeFile(dir.file("bully.nft"), bullyFile());
    writeFile(dir.file("misnamed.chk"), bullyFile(2));
    writeFile(dir.file("plain.chk"), manhuntFile());
    writeFile(dir.file("packed.nft"), compressZ2hm(manhuntFile()));
    writeFile(dir.file("stories.tex"), storiesFile());
    Bytes dds = {'D', 'D', 'S', ' '};
    dds.resize(128);
    writeFile(dir.file("junk.tex"), dds);
    writeFile(dir.file("empty.nft"), {});
    writeFile(dir.file("old.tex"), txdBytes({}));

    CliRun run = runCli({"bully.nft", "misnamed.chk", "plain.chk", "packed.nft", "stories.tex", "junk.tex", "empty.nft",
                         "old.tex"},
                        dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              doneLine("bully.nft") + "\n" + doneLine("misnamed.chk") + "\n" + doneLine("plain.chk") + "\n" +
              doneLine("packed.nft") + "\n" + doneLine("stories.tex") + "\n"
              "converting file: junk.tex [failed]\n"
              "junk.tex is not a Manhunt 2 tex, Bully nft or Stories chk file: its first bytes match none of them\n"
              "converting file: empty.nft [failed]\n"
              "empty.nft is not a Manhunt 2 tex, Bully nft or Stories chk file: its first bytes match none of them\n"
              "converting file: old.tex [failed]\n"
              "old.tex is a TXD file already\n");

    // The detected reader wrote what naming the format writes.
    Bytes detected = readFile(dir.file("misnamed.txd"));
    CliRun forced = runCli({"--format", "nft", "-o", "forced", "misnamed.chk"}, dir.path());
    EXPECT_EQ(forced.status, 0) << forced.out;
    EXPECT_EQ(readFile(dir.file("forced/misnamed.txd")), detected);
    EXPECT_EQ(readFile(dir.file("plain.txd")), readFile(dir.file("packed.txd")));
    EXPECT_EQ(linesOf(runCli({"info", "stories.txd"}, dir.path()).out),
              (std::vector<std::string>{"stories.txd (Direct3D 9, RenderWare 3.6.0.3): 2 textures", "  sky   8x4        A8R8G8B8   1 level   alpha",
                                        "  shop  16x8       A8R8G8B8   2 levels  alpha"}));
    // A named format is not second-guessed: its reader reports the mismatch.
    CliRun wrong = runCli({"--format", "nft", "-o", "forced", "junk.tex"}, dir.path());
    EXPECT_EQ(wrong.out, "converting file: junk.tex [failed]\nnot a Bully nif\n");
}

TEST(CliConvert, DiffuseOnlyReachesTheBullyReader)
{
    TempDir dir;
    writeFile(dir.file("wall.nft"), bullyFile());
    ASSERT_EQ(runCli({"-q", "-o", "all", "wall.nft"}, dir.path()).status, 0);
    ASSERT_EQ(runCli({"-q", "--diffuse-only", "-o", "diffuse", "wall.nft"}, dir.path()).status, 0);
    EXPECT_EQ(linesOf(runCli({"info", "all/wall.txd", "diffuse/wall.txd"}, dir.path()).out),
              (std::vector<std::string>{"all/wall.txd (Direct3D 9, RenderWare 3.6.0.3): 2 textures", "  wall_d  8x8        DXT1       2 levels  no alpha",
                                        "  wall_n  4x4        A8R8G8B8   1 level   alpha", "diffuse/wall.txd (Direct3D 9, RenderWare 3.6.0.3): 1 texture",
                                        "  wall_d  8x8        DXT1       2 levels  no alpha"}));
}

// A folder stands for its files of the three extensions; --recursive enters
// sub-folders (hidden ones left out) and --output mirrors them.
TEST(CliConvert, RecursiveScanMirrorsFoldersUnderTheOutput)
{
    TempDir dir;
    for (const char* folder : {"in/x/y", "in/.cache", "in/x/empty"})
        makeDirectories(dir.file(folder));
    for (const char* file : {"in/a.nft", "in/x/b.nft", "in/x/y/c.nft", "in/.cache/d.nft", "in/x/.e.nft"})
        writeFile(dir.file(file), bullyFile());
    writeFile(dir.file("in/x/notes.txt"), {'h', 'i'});

    CliRun flat = runCli({"in", "-o", "flat"}, dir.path());
    EXPECT_EQ(flat.status, 0);
    EXPECT_EQ(flat.out, doneLine("in/a.nft") + "\n");
    EXPECT_EQ(treeOf(dir.file("flat")), (std::vector<std::string>{"a.txd"}));

    CliRun deep = runCli({"--recursive", "in/", "--output", "out/txd"}, dir.path());
    EXPECT_EQ(deep.status, 0) << deep.out;
    EXPECT_EQ(linesOf(deep.out),
              (std::vector<std::string>{doneLine("in/a.nft"), doneLine("in/x/b.nft"), doneLine("in/x/y/c.nft")}));
    EXPECT_EQ(treeOf(dir.file("out/txd")), (std::vector<std::string>{"a.txd", "x/b.txd", "x/y/c.txd"}));

    // Without --output each TXD lands next to its input, as in the window.
    CliRun beside = runCli({"-r", "-q", "in"}, dir.path());
    EXPECT_EQ(beside.status, 0);
    EXPECT_EQ(beside.out, "");
    for (const char* file : {"in/a.txd", "in/x/b.txd", "in/x/y/c.txd"})
        EXPECT_EQ(readFile(dir.file(file)), readFile(dir.file(std::string("out/txd/") + (file + 3)))) << file;
    EXPECT_FALSE(fileExists(dir.file("in/.cache/d.txd")));

    // A folder with nothing to convert is noted, and is no failure.
    CliRun none = runCli({"in/x/empty"}, dir.path());
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.err, "korvel-convert: no *.nft, *.tex or *.chk files in in/x/empty\n");
}

// Folder names go to the file system byte for byte: UTF-8 names and names
// that are no text in any encoding convert alike, whatever the locale, and
// each TXD lands beside its input.
TEST(CliConvert, FolderNamesOutsideAscii)
{
    TempDir dir;
    const std::string utf8 = "in/\xc3\xa9t\xc3\xa9", broken = "in/bad\xff";
    makeDirectories(dir.file(utf8));
    makeDirectories(dir.file(broken));
    writeFile(dir.file(utf8 + "/korvel-utf8-folder.nft"), bullyFile());
    writeFile(dir.file(broken + "/korvel-broken-folder.nft"), bullyFile());
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        fs::remove(dir.file(utf8 + "/korvel-utf8-folder.txd"));
        fs::remove(dir.file(broken + "/korvel-broken-folder.txd"));
        CliRun run = runCli({"-r", "in"}, dir.path(), "LC_ALL=" + std::string(locale));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, doneLine(broken + "/korvel-broken-folder.nft") + "\n" +
                               doneLine(utf8 + "/korvel-utf8-folder.nft") + "\n");
        EXPECT_TRUE(fileExists(dir.file(utf8 + "/korvel-utf8-folder.txd")));
        EXPECT_TRUE(fileExists(dir.file(broken + "/korvel-broken-folder.txd")));
        // Into an output folder, mirrored under it.
        CliRun mirrored = runCli({"-r", "in", "-o", "out-" + std::string(locale)}, dir.path(),
                                 "LC_ALL=" + std::string(locale));
        EXPECT_EQ(mirrored.status, 0);
        EXPECT_TRUE(fileExists(dir.file("out-" + std::string(locale) + "/bad\xff/korvel-broken-folder.txd")));
    }
}

// Two inputs that would write one TXD file: the later one is not converted,
// so the result never depends on which job finished last. A file named twice
// converts once.
TEST(CliConvert, InputsWritingTheSameOutput)
{
    TempDir dir;
    makeDirectories(dir.file("in/sub"));
    writeFile(dir.file("in/a.nft"), bullyFile(1));
    writeFile(dir.file("in/sub/a.nft"), bullyFile(2));
    CliRun run = runCli({"-o", "out", "in/a.nft", "in/sub/a.nft", "in", "./in/a.nft", "in/sub/../a.nft"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, doneLine("in/a.nft") +
                           "\nconverting file: in/sub/a.nft [failed]\n"
                           "not converted: its TXD file would replace the one written for in/a.nft\n");
}

// Jobs finish in any order, but the log comes in input order, each file's
// lines whole, and the files written are those of a serial run.
TEST(CliConvert, ParallelRunMatchesSerialRun)
{
    TempDir dir;
    makeDirectories(dir.file("in/deep"));
    for (unsigned i = 0; i < 48; ++i) {
        std::string name = "in/" + std::string(i % 3 ? "" : "deep/") + "f" + std::to_string(100 + i);
        if (i % 7 == 3)
            writeFile(dir.file(name + ".tex"), {'b', 'a', 'd', '!'});
        else if (i % 3 == 0)
            writeFile(dir.file(name + ".nft"), bullyFile(static_cast<uint8_t>(i)));
        else if (i % 3 == 1)
            writeFile(dir.file(name + ".tex"), i % 2 ? manhuntFile(i) : compressZ2hm(manhuntFile(i)));
        else
            writeFile(dir.file(name + ".chk"), storiesFile(i));
    }
    CliRun serial = runCli({"-r", "-j", "1", "-o", "out", "in"}, dir.path());
    CliRun parallel = runCli({"-r", "-j", "4", "-o", "out4", "in"}, dir.path());
    EXPECT_EQ(serial.status, 1);
    EXPECT_EQ(parallel.status, 1);
    EXPECT_EQ(parallel.out, serial.out);
    EXPECT_EQ(linesOf(serial.out).size(), 48u + 7u);
    std::vector<std::string> files = treeOf(dir.file("out"));
    EXPECT_EQ(files.size(), 41u);
    EXPECT_EQ(treeOf(dir.file("out4")), files);
    for (const std::string& file : files)
        EXPECT_EQ(readFile(dir.file("out4/" + file)), readFile(dir.file("out/" + file))) << file;
}

// Many small files in one batch: a smaller cousin of the 10,000-file runs
// done by hand, kept short enough for every test run.
TEST(CliConvert, TwoThousandSmallFiles)
{
    TempDir dir;
    makeDirectories(dir.file("in"));
    const Bytes files[] = {bullyFile(), manhuntFile(), storiesFile()};
    const char* extensions[] = {".nft", ".tex", ".chk"};
    for (unsigned i = 0; i < 2000; ++i)
        writeFile(dir.file("in/t" + std::to_string(i) + extensions[i % 3]), files[i % 3]);
    CliRun run = runCli({"-q", "-j", "4", "in", "-o", "out"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(listDirectory(dir.file("out")).size(), 2000u);
}

// A batch cut short, by Ctrl-C or by a reader that closes the pipe, finishes
// the files it is writing and leaves no temporary file behind; what could not
// be written to standard output makes the run fail.
TEST(CliConvert, InterruptedBatchesLeaveNoTemporaryFiles)
{
    TempDir dir;
    makeDirectories(dir.file("in"));
    const Bytes file = bullyFile();
    for (unsigned i = 0; i < 1500; ++i)
        writeFile(dir.file("in/t" + std::to_string(i) + ".nft"), file);
    // Each step runs as a script, so that the shell can signal and pipe.
    auto shell = [&](const std::string& script) {
        writeFile(dir.file("step.sh"), Bytes(script.begin(), script.end()));
        int raw = std::system(("cd '" + dir.path() + "' && KORVEL='" + KORVEL_CLI_PATH + "' bash step.sh").c_str());
        return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    auto errors = [&] {
        Bytes text = readFile(dir.file("err"));
        return std::string(text.begin(), text.end());
    };
    auto temporaries = [&](const std::string& folder) {
        std::vector<std::string> left;
        for (const std::string& name : listDirectory(dir.file(folder)))
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".txd") != 0)
                left.push_back(name);
        return left;
    };

    // A termination request once the first file is being converted (its
    // output folder exists): the run stops early with status 130, or had
    // already finished. (A job started in the background of a script ignores
    // Ctrl-C, so the request is SIGTERM.)
    int status = shell("\"$KORVEL\" -q -j 2 in -o a 2>err & run=$!\n"
                       "while [ ! -d a ] && kill -0 $run 2>/dev/null; do sleep 0.002; done\n"
                       "kill -TERM $run 2>/dev/null; wait $run");
    EXPECT_TRUE(status == 130 || status == 0) << status;
    if (status == 130) {
        EXPECT_NE(errors().find("korvel-convert: interrupted: "), std::string::npos);
        EXPECT_LT(listDirectory(dir.file("a")).size(), 1500u);
    }
    EXPECT_EQ(temporaries("a"), std::vector<std::string>());

    // The log read by a pipe closed after its first bytes: every file is
    // still converted, and the failed log makes the status 1.
    status = shell("\"$KORVEL\" -j 2 in -o b 2>err | head -c 10 >/dev/null; exit ${PIPESTATUS[0]}");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(errors(), "korvel-convert: failed to write to standard output\n");
    EXPECT_EQ(temporaries("b"), std::vector<std::string>());
    EXPECT_EQ(listDirectory(dir.file("b")).size(), 1500u);

    // info's JSON onto a full disk.
    status = shell("\"$KORVEL\" info --json b/t0.txd >/dev/full 2>err");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(errors(), "korvel-convert: failed to write to standard output\n");
}

// A folder that can't be read is a failure named on standard error, not a
// folder without files; the readable rest of the batch still converts.
TEST(CliConvert, UnreadableFoldersFail)
{
    TempDir dir;
    makeDirectories(dir.file("in/ok"));
    makeDirectories(dir.file("in/locked"));
    makeDirectories(dir.file("out"));
    writeFile(dir.file("in/ok/a.nft"), bullyFile());
    writeFile(dir.file("in/locked/b.nft"), bullyFile());
    // The run must not be able to read in/locked: as root, it runs as nobody.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir.file("out"), fs::perms::all);
    fs::permissions(dir.file("in/locked"), fs::perms::none);
    const std::string asOtherUser =
        geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    // A copy of the tool in the test folder, which that user can reach
    // wherever the build lies.
    fs::copy_file(KORVEL_CLI_PATH, dir.file("korvel-convert"));
    auto run = [&](const std::string& arguments) {
        const std::string command =
            "cd '" + dir.path() + "' && " + asOtherUser + "./korvel-convert " + arguments + " >/dev/null 2>err";
        int raw = std::system(command.c_str());
        Bytes err = readFile(dir.file("err"));
        return std::make_pair(raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1,
                              std::string(err.begin(), err.end()));
    };

    auto [status, err] = run("-r in -o out");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "korvel-convert: failed to read folder in/locked: Permission denied\n");
    EXPECT_TRUE(fileExists(dir.file("out/ok/a.txd")));

    std::tie(status, err) = run("-q in/locked -o out");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "korvel-convert: failed to read folder in/locked: Permission denied\n");
    fs::permissions(dir.file("in/locked"), fs::perms::owner_all);
}
