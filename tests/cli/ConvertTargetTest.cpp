// convert's choices of what the TXD is written as, end to end: the options
// reach the conversion, what changes is told on standard error, and a
// wrong choice is a usage error that names the right ones.
#include <gtest/gtest.h>

#include "tests/cli/CliTestSupport.h"
#include "tests/support/Mh2Writer.h"

using namespace korvel_test;

TEST(ConvertTarget, OptionsReachTheConversionAndBadOnesAreUsageErrors)
{
    TempDir dir;
    const std::string input = dir.file("maps.tex");
    writeFile(input, writeTcdt({makeMh2Texture("wall", 16, 16, Mh2Format::bgra32, 1, 3),
                                makeMh2Texture("odd", 12, 8, Mh2Format::dxt1, 1, 4)}));

    // Without options: the dictionary Korvel always wrote.
    ASSERT_EQ(runCli({"-q", input}).status, 0);
    const Bytes plain = readFile(dir.file("maps.txd"));
    EXPECT_EQ(getU32(plain, 24), 2u);

    CliRun run = runCli({"--target", "sa", "--compress", "auto", "--mipmaps", input});
    EXPECT_EQ(run.status, 0) << run.err;
    const Bytes sa = readFile(dir.file("maps.txd"));
    EXPECT_EQ(getU32(sa, 24), 2u | 2u << 16);
    // wall: DXT1 (raster format C565 with mip levels), 5 levels.
    EXPECT_EQ(getU32(sa, 28 + 24 + 72), 0x8200u);
    EXPECT_EQ(sa[28 + 24 + 85], 5);
    // Both formats are San Andreas's own: nothing to tell.
    EXPECT_EQ(run.err, "");

    run = runCli({"--target", "vc", input});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("[failed]\nthe texture odd is 12 x 8 pixels: Vice City takes only sides that are "
                           "powers of two (such as 256 x 128)\n"),
              std::string::npos)
        << run.out;
    // Nothing is written for a file that failed: the last TXD stays.
    EXPECT_EQ(readFile(dir.file("maps.txd")), sa);

    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--target", "lcs", input},
                                                std::vector<std::string>{"--compress", "dxt3", input}}) {
        SCOPED_TRACE(bad[0] + " " + bad[1]);
        run = runCli(bad);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(readFile(dir.file("maps.txd")), sa);
    }
    EXPECT_NE(runCli({"--target", "lcs", input}).err.find("unknown target lcs: give sa, vc or iii"),
              std::string::npos);
}
