// The command line itself: subcommands, the default subcommand, help,
// version and the exit status of usage errors.
#include <gtest/gtest.h>

#include "tests/cli/CliTestSupport.h"

using namespace korvel_test;

TEST(CliUsage, UsageErrorsExitWithTwo)
{
    const std::vector<std::vector<std::string>> cases = {
        {},                                  // nothing to do
        {"--format"},                        // option without its value
        {"--format", "dds", "x.dds"},        // unknown format
        {"--jobs", "0", "x.tex"},            // no worker
        {"--bogus", "x.tex"},                // unknown option
        {"convert"},                         // no PATH
        {"info", "--json"},                  // no FILE
        {"preview", "x.txd"},                // no output folder
    };
    for (const auto& arguments : cases) {
        std::string joined;
        for (const std::string& a : arguments)
            joined += a + " ";
        SCOPED_TRACE(joined);
        CliRun run = runCli(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_FALSE(run.err.empty());
    }
}

TEST(CliUsage, HelpForEverySubcommandAndVersion)
{
    CliRun top = runCli({"--help"});
    EXPECT_EQ(top.status, 0);
    for (const char* name : {"convert", "info", "preview"})
        EXPECT_NE(top.out.find(name), std::string::npos) << name;

    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"convert", "--help"}, "--recursive"},
        {{"--help", "convert"}, "convert"},
        {{"info", "--help"}, "--json"},
        {{"preview", "--help"}, "--output"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        CliRun run = runCli(c.first);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find(c.second), std::string::npos) << run.out;
    }

    CliRun version = runCli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("korvel-convert ", 0), 0u) << version.out;
}

// A first argument that is a path or an option means convert.
TEST(CliUsage, ConvertIsTheDefaultSubcommand)
{
    TempDir dir;
    writeFile(dir.file("junk.tex"), {'j', 'u', 'n', 'k'});
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{dir.file("junk.tex")}, {"--quiet", dir.file("junk.tex")},
          {"convert", dir.file("junk.tex")}}) {
        CliRun run = runCli(arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out.rfind("converting file: " + dir.file("junk.tex") + " [failed]\n", 0), 0u) << run.out;
    }
}
