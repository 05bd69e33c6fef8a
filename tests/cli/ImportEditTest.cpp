// import --add and --remove from the command line: the lines they print,
// --remove given several times and without files, and their usage errors.
#include <gtest/gtest.h>

#include "tests/cli/CliTestSupport.h"
#include "tests/support/Mh2Writer.h"
#include "tests/support/PictureWriter.h"

using namespace korvel_test;

TEST(ImportEdit, AddAndRemoveFromTheCommandLine)
{
    TempDir dir;
    const std::string txd = dir.file("hud.txd");
    writeFile(txd, txdBytes({{"radar", 8, 8, 1, false, makeMh2Texture("radar", 8, 8, Mh2Format::dxt1, 1, 1).levels},
                             {"arrow", 8, 8, 1, false, makeMh2Texture("arrow", 8, 8, Mh2Format::dxt1, 1, 2).levels},
                             {"map", 8, 8, 1, false, makeMh2Texture("map", 8, 8, Mh2Format::dxt1, 1, 3).levels}}));
    writeFile(dir.file("icon.png"), pngFile(4, 4, gradientPicture(4, 4, 1)));

    CliRun run = runCli({"import", txd, "--remove", "arrow", "--remove", "MAP", "--add", dir.file("icon.png"), "-o",
                         dir.file("new.txd")});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "removing texture: arrow [done]\nremoving texture: map [done]\nadding texture: icon [done]\n");
    run = runCli({"info", dir.file("new.txd")});
    EXPECT_NE(run.out.find("2 textures"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("icon"), std::string::npos) << run.out;

    // Without --add, a picture naming no texture still fails.
    run = runCli({"import", txd, dir.file("icon.png"), "-o", dir.file("x.txd")});
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(fileExists(dir.file("x.txd")));
    // Nothing to do at all, and --add or --remove with a whole tree.
    EXPECT_EQ(runCli({"import", txd, "-o", dir.file("x.txd")}).status, 2);
    EXPECT_EQ(runCli({"import", "-r", dir.path(), dir.path(), "--remove", "radar", "-o", dir.file("t")}).status, 2);
    EXPECT_FALSE(fileExists(dir.file("x.txd")));
}
