// export and import of several files and whole trees end to end: one
// sub-folder per game file, mirrored as convert mirrors, no picture
// replacing another of the same run, and the tree taken back file by file.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>

#include "tests/cli/CliTestSupport.h"
#include "tests/support/Mh2ConsoleWriter.h"
#include "tests/support/Mh2Writer.h"
#include "tests/support/NifWriter.h"
#include "tests/support/PictureWriter.h"
#include "tests/support/TestPictures.h"

using namespace korvel_test;
namespace fs = std::filesystem;

namespace {

// Every regular file under `root`, as paths relative to it, sorted.
std::vector<std::string> treeOf(const std::string& root)
{
    std::vector<std::string> files;
    if (!fs::exists(root))
        return files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file())
            files.push_back(fs::relative(it->path(), root).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

Bytes pcFile(unsigned seed)
{
    return writePcTcdt({makeMh2Texture("door", 16, 16, Mh2Format::dxt1, 3, seed),
                        makeMh2Texture("sign", 8, 4, Mh2Format::bgra32, 1, seed + 1)});
}

// The game tree: two dictionaries of one name for two platforms, a second
// file beside one of them, and a file at the top.
void writeGame(const TempDir& dir)
{
    fs::create_directories(dir.file("game/PS2"));
    fs::create_directories(dir.file("game/PSP"));
    writeFile(dir.file("game/PS2/GLOBAL.TXD"), ps2Sample());
    writeFile(dir.file("game/PSP/GLOBAL.TXD"), pspSample());
    writeFile(dir.file("game/PSP/level.tex"), pcFile(1));
    writeFile(dir.file("game/top.tex"), pcFile(5));
}

} // namespace

// Several files each get the sub-folder their path below the folder they
// share names, file name and extension included; files of one folder sit
// side by side; a single file writes into the folder itself.
TEST(CliExportTree, SeveralFilesKeepApart)
{
    TempDir dir;
    writeGame(dir);
    CliRun run = runCli({"export", "game/PS2/GLOBAL.TXD", "game/PSP/GLOBAL.TXD", "-o", "x"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::vector<std::string> ps2 = listDirectory(dir.file("x/PS2/GLOBAL.TXD"));
    const std::vector<std::string> psp = listDirectory(dir.file("x/PSP/GLOBAL.TXD"));
    EXPECT_EQ(listDirectory(dir.file("x")), (std::vector<std::string>{"PS2", "PSP"}));
    EXPECT_FALSE(ps2.empty());
    EXPECT_FALSE(psp.empty());
    // Every picture reported is one written: each line names its own file.
    std::vector<std::string> reported;
    for (const std::string& line : linesOf(run.out))
        if (line.rfind("  ", 0) == 0)
            reported.push_back(line.substr(2));
    EXPECT_EQ(reported.size(), ps2.size() + psp.size());
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(std::unique(reported.begin(), reported.end()), reported.end());
    EXPECT_EQ(linesOf(run.out).back(), "exporting file: game/PSP/GLOBAL.TXD [done]");

    run = runCli({"export", "game/PSP/GLOBAL.TXD", "game/PSP/level.tex", "-o", "side", "-q"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(listDirectory(dir.file("side")), (std::vector<std::string>{"GLOBAL.TXD", "level.tex"}));

    run = runCli({"export", "game/PSP/level.tex", "-o", "one"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "  one/door.png\n  one/sign.png\nexporting file: game/PSP/level.tex [done]\n");
}

// export -r mirrors the tree as convert -r does, one sub-folder per game
// file, the same with any number of jobs; two files that would share a
// sub-folder are not both exported, and the failures are listed at the end.
TEST(CliExportTree, RecursiveExportMirrorsTheTree)
{
    TempDir dir;
    writeGame(dir);
    CliRun serial = runCli({"export", "-r", "game", "-o", "serial", "--jobs", "1"}, dir.path());
    ASSERT_EQ(serial.status, 0) << serial.out << serial.err;
    CliRun parallel = runCli({"export", "-r", "game", "-o", "serial", "--jobs", "4"}, dir.path());
    ASSERT_EQ(parallel.status, 0) << parallel.out << parallel.err;
    EXPECT_EQ(parallel.out, serial.out);
    std::vector<std::string> folders;
    for (const std::string& file : treeOf(dir.file("serial")))
        folders.push_back(fs::path(file).parent_path().generic_string());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    EXPECT_EQ(folders, (std::vector<std::string>{"PS2/GLOBAL.TXD", "PSP/GLOBAL.TXD", "PSP/level.tex", "top.tex"}));
    EXPECT_EQ(treeOf(dir.file("serial/PSP/level.tex")), (std::vector<std::string>{"door.png", "sign.png"}));

    // game/PS2 and game/PSP, scanned as two trees, both hold GLOBAL.TXD.
    CliRun clash = runCli({"export", "-r", "game/PS2", "game/PSP", "-o", "clash"}, dir.path());
    EXPECT_EQ(clash.status, 1);
    EXPECT_NE(clash.out.find("exporting file: game/PSP/GLOBAL.TXD [failed]\nnot exported: its pictures would "
                             "replace those written for game/PS2/GLOBAL.TXD\n"),
              std::string::npos)
        << clash.out;
    EXPECT_EQ(clash.err, "korvel-convert: 1 of 3 files failed:\n  game/PSP/GLOBAL.TXD\n");
    EXPECT_EQ(treeOf(dir.file("clash/GLOBAL.TXD")), treeOf(dir.file("serial/PS2/GLOBAL.TXD")));
}

// import -r takes the tree back: each game file gets its sub-folder's
// pictures, those without one are left out, and a sub-folder without its
// game file or a picture naming no texture fails that file only, listed at
// the end. In place, the same files change, each keeping a backup.
TEST(CliImportTree, TakesTheMirrorBack)
{
    TempDir dir;
    writeGame(dir);
    ASSERT_EQ(runCli({"export", "-r", "game", "-o", "pictures", "-q"}, dir.path()).status, 0);
    // level.tex: a door of another size; top.tex: no sub-folder; PS2: a
    // picture that names no texture; PS3: no game file.
    fs::remove_all(dir.file("pictures/top.tex"));
    writeFile(dir.file("pictures/PSP/level.tex/door.png"), pngFile(32, 32, gradientPicture(32, 32, 3, true)));
    writeFile(dir.file("pictures/PS2/GLOBAL.TXD/nothing.png"), pngFile(8, 8, gradientPicture(8, 8, 4, true)));
    fs::create_directories(dir.file("pictures/PS3/GLOBAL.TXD"));
    fs::copy_file(dir.file("pictures/PSP/level.tex/sign.png"), dir.file("pictures/PS3/GLOBAL.TXD/sign.png"));

    const CliRun run = runCli({"import", "-r", "game", "pictures", "-o", "out", "--jobs", "3"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(treeOf(dir.file("out")), (std::vector<std::string>{"PSP/GLOBAL.TXD", "PSP/level.tex"}));
    EXPECT_TRUE(readFile(dir.file("out/PSP/GLOBAL.TXD")) == pspSample());
    EXPECT_NE(run.out.find("replacing texture: door [done]\nreplacing texture: sign [unchanged]\n"
                           "importing file: game/PSP/level.tex [done]\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("importing file: game/PS2/GLOBAL.TXD [failed]\nthe picture "
                           "pictures/PS2/GLOBAL.TXD/nothing.png names no texture"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("importing file: game/PS3/GLOBAL.TXD [failed]\nno game file for the pictures in "
                           "pictures/PS3/GLOBAL.TXD"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.err, "korvel-convert: 1 game file without a sub-folder in pictures left out\n"
                       "korvel-convert: 2 of 4 files failed:\n  game/PS2/GLOBAL.TXD\n  game/PS3/GLOBAL.TXD\n");
    ASSERT_EQ(runCli({"info", "out/PSP/level.tex"}, dir.path()).status, 0);
    EXPECT_NE(runCli({"info", "out/PSP/level.tex"}, dir.path()).out.find("32x32"), std::string::npos);

    const CliRun inPlace = runCli({"import", "-r", "game", "pictures", "--in-place", "-q", "--jobs", "1"}, dir.path());
    EXPECT_EQ(inPlace.status, 1);
    EXPECT_TRUE(readFile(dir.file("game/PSP/level.tex")) == readFile(dir.file("out/PSP/level.tex")));
    EXPECT_TRUE(readFile(dir.file("game/PSP/level.tex.bak")) == pcFile(1));
    EXPECT_TRUE(readFile(dir.file("game/PS2/GLOBAL.TXD")) == ps2Sample());
    EXPECT_TRUE(readFile(dir.file("game/top.tex")) == pcFile(5));
    EXPECT_EQ(treeOf(dir.file("game")), (std::vector<std::string>{"PS2/GLOBAL.TXD", "PSP/GLOBAL.TXD", "PSP/GLOBAL.TXD.bak",
                                                                  "PSP/level.tex", "PSP/level.tex.bak", "top.tex"}));

    // The game folder as the output would replace every game file.
    const CliRun over = runCli({"import", "-r", "game", "pictures", "-o", "game/"}, dir.path());
    EXPECT_EQ(over.status, 1);
    EXPECT_EQ(over.err, "korvel-convert: game/ is the folder of the game files: give --in-place to replace them\n");
    const CliRun onPictures = runCli({"import", "-r", "game", "pictures", "-o", "./pictures"}, dir.path());
    EXPECT_EQ(onPictures.status, 1);
    EXPECT_NE(onPictures.err.find("./pictures is the folder of the pictures"), std::string::npos) << onPictures.err;
}

// A termination request during a whole-tree import or export: status 130,
// the files written before it whole, none half-written and no temporary
// file left. (A job started in the background of a script ignores Ctrl-C,
// so the request is SIGTERM, which korvel-convert treats alike.)
TEST(CliTree, InterruptedTreesLeaveWholeFilesOnly)
{
    TempDir dir;
    fs::create_directories(dir.file("game"));
    const unsigned files = 3;
    for (unsigned i = 0; i < files; ++i) {
        std::vector<Mh2TextureSource> textures = {makeMh2Texture("wall", 1024, 1024, Mh2Format::dxt5, 11, i)};
        for (unsigned t = 0; t < 8; ++t)
            textures.push_back(makeMh2Texture("t" + std::to_string(t), 1024, 1024, Mh2Format::dxt1, 1, i * 8 + t));
        writeFile(dir.file("game/f" + std::to_string(i) + ".tex"), writePcTcdt(textures));
    }
    // Only the picture of "wall" is given, so the unchanged ones cost nothing.
    // Pictures of twice the size: seconds of filtering and encoding per file.
    for (unsigned i = 0; i < files; ++i) {
        const RgbaImage picture = makePicture(PictureKind::photo, 2048, 2048, i);
        fs::create_directories(dir.file("pictures/f" + std::to_string(i) + ".tex"));
        writeFile(dir.file("pictures/f" + std::to_string(i) + ".tex/wall.png"),
                  pngFile(2048, 2048, Bytes(picture.pixels.begin(), picture.pixels.end())));
    }
    struct Case {
        const char* arguments;
        const char* output;
    };
    const Case cases[] = {{"import -r game pictures -o out --jobs 2", "out"},
                          {"export -r game -o again --jobs 2", "again"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // The request comes once the output folder exists, that is while the
        // first file is worked on. A run on many cores may finish before it
        // arrives: then it ends with 0 and every file whole, and the check
        // of what is on disk still holds.
        const std::string script = "cd '" + dir.path() + "' && ('" + KORVEL_CLI_PATH + "' " + c.arguments +
                                   " >log 2>err & run=$!; while [ ! -d " + c.output +
                                   " ] && kill -0 $run 2>/dev/null; do sleep 0.002; done; "
                                   "kill -TERM $run 2>/dev/null; wait $run)";
        const int raw = std::system(script.c_str());
        const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        EXPECT_TRUE(status == 130 || status == 0) << status;
        const std::vector<std::string> written = treeOf(dir.file(c.output));
        if (status == 130) {
            const Bytes err = readFile(dir.file("err"));
            EXPECT_NE(std::string(err.begin(), err.end()).find("korvel-convert: interrupted: "), std::string::npos);
            EXPECT_LT(written.size(), std::string(c.output) == "out" ? files : files * 9);
        }
        for (const std::string& file : written) {
            SCOPED_TRACE(file);
            // Each file is whole: it reads, and has the name it should.
            const std::string path = std::string(c.output) + "/" + file;
            if (path.size() > 4 && path.substr(path.size() - 4) == ".png") {
                EXPECT_EQ(readPng(dir.file(path)).width, 1024u);
            } else {
                EXPECT_EQ(fs::path(file).extension(), ".tex");
                const CliRun info = runCli({"info", path}, dir.path());
                EXPECT_EQ(info.status, 0) << info.out << info.err;
            }
        }
    }
}
