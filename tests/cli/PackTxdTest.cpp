// pack with a .txd output, end to end: folders stand for their pictures and
// TXD files, --compress takes a value for a TXD and stays a flag for a .tex.
#include <gtest/gtest.h>

#include "tests/cli/CliTestSupport.h"
#include "tests/support/Mh2Writer.h"
#include "tests/support/PictureWriter.h"

using namespace korvel_test;

TEST(PackTxd, FoldersAndOptionsReachThePack)
{
    TempDir dir;
    const std::string pictures = dir.file("pictures");
    writeFile(dir.file("hud.txd"), txdBytes({{"radar", 8, 8, 1, false,
                                              makeMh2Texture("radar", 8, 8, Mh2Format::dxt1, 1, 1).levels}}));
    runCli({"export", dir.file("hud.txd"), "-o", pictures, "-q"});
    writeFile(pictures + "/Arrow.PNG", pngFile(4, 4, gradientPicture(4, 4, 2)));
    writeFile(pictures + "/notes.txt", Bytes{'h', 'i'});
    // A Manhunt 2 console dictionary named .TXD is no TXD for a folder.
    writeFile(pictures + "/console.TXD", writeTcdt({makeMh2Texture("c", 4, 4, Mh2Format::dxt1, 1, 3)}));

    const std::string out = dir.file("new.txd");
    CliRun run = runCli({"pack", pictures, dir.file("hud.txd"), "--compress", "auto", "--target", "sa", "-o", out});
    EXPECT_EQ(run.status, 1) << run.err;
    // The exported radar and the TXD's radar are one name twice.
    EXPECT_NE(run.out.find("packing file: " + out + " [failed]\ntwo textures are named radar"), std::string::npos)
        << run.out;
    EXPECT_FALSE(fileExists(out));

    run = runCli({"pack", pictures, "--compress", "auto", "--target", "sa", "--mipmaps", "-o", out});
    EXPECT_EQ(run.status, 0) << run.err;
    // In the folder's sorted order.
    EXPECT_EQ(run.out, "packing texture: Arrow [done]\npacking texture: radar [done]\n");
    const Bytes txd = readFile(out);
    EXPECT_EQ(getU32(txd, 24), 2u | 2u << 16);
    // Arrow: DXT5 (raster format C4444), 3 levels.
    EXPECT_EQ(getU32(txd, 28 + 24 + 72), 0x8300u);
    EXPECT_EQ(txd[28 + 24 + 85], 3);

    // --compress alone still makes a compressed .tex, also before a file.
    run = runCli({"pack", "--compress", dir.file("hud.txd"), "-o", dir.file("hud.tex")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(dir.file("hud.tex"))[0], 'Z');
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"pack", "--compress", dir.file("hud.txd"), "-o", dir.file("x.txd")},
          std::vector<std::string>{"pack", "--compress", "dxt1", dir.file("hud.txd"), "-o", dir.file("x.tex")},
          std::vector<std::string>{"pack", "--target", "sa", dir.file("hud.txd"), "-o", dir.file("x.tex")}}) {
        SCOPED_TRACE(bad[1] + " " + bad[2]);
        EXPECT_EQ(runCli(bad).status, 2);
    }
    EXPECT_FALSE(fileExists(dir.file("x.txd")));
    EXPECT_FALSE(fileExists(dir.file("x.tex")));
}
