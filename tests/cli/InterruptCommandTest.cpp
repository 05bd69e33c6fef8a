// A termination request while import encodes large pictures, or while export
// writes many: status 130, the interruption said on standard error, and no
// file written but whole ones (import: none at all; export: whole pictures
// only), no temporary file left. (A job started in the background of a
// script ignores Ctrl-C, so the request is SIGTERM, which korvel-convert
// treats alike.)
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "tests/cli/CliTestSupport.h"
#include "tests/support/Mh2Writer.h"
#include "tests/support/PictureWriter.h"
#include "tests/support/TestPictures.h"

using namespace korvel_test;

namespace {

// Runs korvel-convert with `arguments` in `dir` and sends SIGTERM after
// `delay` seconds; the exit status.
int runAndTerminate(const TempDir& dir, const std::string& arguments, const char* delay)
{
    const std::string script = "cd '" + dir.path() + "' && ('" + KORVEL_CLI_PATH + "' " + arguments +
                               " >out 2>err & run=$!; sleep " + delay + "; kill -TERM $run 2>/dev/null; wait $run)";
    const int raw = std::system(script.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string textOf(const std::string& path)
{
    const Bytes bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(CliInterrupt, ImportStopsWhileEncodingAndWritesNothing)
{
    // A picture of twice the texture's sides: a whole chain of 22 million
    // pixels filtered and encoded, seconds of work on any machine.
    TempDir dir;
    writeFile(dir.file("g.tex"), writePcTcdt({makeMh2Texture("wall", 2048, 2048, Mh2Format::dxt5, 12, 1)}));
    const RgbaImage picture = makePicture(PictureKind::photo, 4096, 4096, 1);
    writeFile(dir.file("wall.png"), pngFile(4096, 4096, Bytes(picture.pixels.begin(), picture.pixels.end())));
    const std::vector<std::string> before = listDirectory(dir.path());

    EXPECT_EQ(runAndTerminate(dir, "import g.tex wall.png -o new.tex", "0.4"), 130) << textOf(dir.file("err"));
    EXPECT_NE(textOf(dir.file("err")).find("korvel-convert: interrupted"), std::string::npos);
    std::vector<std::string> after;
    for (const std::string& name : listDirectory(dir.path()))
        if (name != "out" && name != "err")
            after.push_back(name);
    EXPECT_EQ(after, before);
}

TEST(CliInterrupt, ExportStopsBetweenPicturesAndLeavesWholeOnesOnly)
{
    TempDir dir;
    std::vector<Mh2TextureSource> textures;
    for (unsigned i = 0; i < 40; ++i)
        textures.push_back(makeMh2Texture("t" + std::to_string(i), 1024, 1024, Mh2Format::dxt1, 1, i));
    writeFile(dir.file("g.tex"), writePcTcdt(textures));

    EXPECT_EQ(runAndTerminate(dir, "export g.tex -o pictures", "0.3"), 130) << textOf(dir.file("err"));
    EXPECT_NE(textOf(dir.file("err")).find("korvel-convert: interrupted"), std::string::npos);
    const std::vector<std::string> written = listDirectory(dir.file("pictures"));
    EXPECT_LT(written.size(), textures.size());
    for (const std::string& name : written) {
        SCOPED_TRACE(name);
        ASSERT_GT(name.size(), 4u);
        EXPECT_EQ(name.substr(name.size() - 4), ".png");
        EXPECT_EQ(readPng(dir.file("pictures/" + name)).width, 1024u);
    }
}

TEST(CliInterrupt, ExportStopsInsideALargePictureAndLeavesNone)
{
    // One picture of 4096 x 4096 pixels: its PNG takes seconds to write.
    // The request comes once the output folder exists, while that picture
    // is decoded or written: it stops there, instead of finishing it.
    TempDir dir;
    writeFile(dir.file("g.tex"), writePcTcdt({makeMh2Texture("huge", 4096, 4096, Mh2Format::dxt1, 1, 7)}));
    const std::string script = "cd '" + dir.path() + "' && ('" + KORVEL_CLI_PATH +
                               "' export g.tex -o pictures >out 2>err & run=$!; while [ ! -d pictures ] && "
                               "kill -0 $run 2>/dev/null; do sleep 0.002; done; kill -TERM $run 2>/dev/null; "
                               "wait $run)";
    const int raw = std::system(script.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 130) << textOf(dir.file("err"));
    EXPECT_NE(textOf(dir.file("err")).find("korvel-convert: interrupted"), std::string::npos);
    EXPECT_EQ(listDirectory(dir.file("pictures")), std::vector<std::string>());
}
