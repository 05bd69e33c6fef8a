// Windows spellings of a path: backslashes, drive letters, the "\\?\"
// prefix and paths longer than the classic 260-character limit all name the
// same files through the streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "core/FileStream.h"
#include "platform/Paths.h"
#include "tests/support/Failure.h"
#include "tests/support/Files.h"

using namespace korvel_test;

namespace {

std::string withBackslashes(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Writes "new" through an output stream into `folder` and reads it back
// through an input stream at `spelling` + "/hud.txd".
void roundTrip(const std::string& folder, const std::string& spelling)
{
    EXPECT_EQ(failureOf([&] {
                  RsFileOutStream out(RsString((spelling + "/hud.txd").c_str()));
                  out.write("new", 3);
                  out.commit();
              }),
              "<no failure>");
    EXPECT_EQ(failureOf([&] {
                  RsString baseName;
                  RsFileInStream in(baseName, RsString((spelling + "\\hud.txd").c_str()));
                  EXPECT_EQ(in.size(), 3u);
              }),
              "<no failure>");
    EXPECT_EQ(readFile(folder + "/hud.txd"), (Bytes{'n', 'e', 'w'}));
}

} // namespace

TEST(WindowsPaths, EverySpellingOfAFolder)
{
    TempDir dir;
    // The temporary folder is absolute, with a drive letter.
    ASSERT_TRUE(dir.path().size() > 2 && dir.path()[1] == ':');
    // The file streams turn backslashes into '/': the prefix may reach the
    // system as "//?/".
    const std::string spellings[] = {dir.path(), withBackslashes(dir.path()), "\\\\?\\" + withBackslashes(dir.path()),
                                     "//?/" + dir.path()};
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        roundTrip(dir.path(), spelling);
        EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"hud.txd"});
        std::filesystem::remove(platform::nativePath(dir.file("hud.txd")));
    }
}

TEST(WindowsPaths, PathsBeyondTheClassicLimit)
{
    TempDir dir;
    std::string folder = dir.path();
    while (folder.size() < 300)
        folder += "/" + std::string(40, 'd');
    ASSERT_TRUE(std::filesystem::create_directories(platform::nativePath(folder)));
    roundTrip(folder, folder);
}

// Windows file systems ignore case: two names that differ only in case, in
// any script, are one file, and the batch planning must see them as one.
TEST(WindowsPaths, NamesDifferingInCaseCompareEqual)
{
    EXPECT_EQ(platform::comparablePath("C:/Games/T\xC3\x89XTURES/\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0.txd"),
              platform::comparablePath("c:/games/t\xC3\xA9xtures/\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0.TXD"));
    EXPECT_NE(platform::comparablePath("C:/games/a.txd"), platform::comparablePath("C:/games/b.txd"));

    TempDir dir;
    writeFile(dir.file("Hud.txd"), Bytes{1});
    EXPECT_TRUE(fileExists(dir.file("hUD.TXD")));
}
