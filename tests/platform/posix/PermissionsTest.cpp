// Output files on POSIX systems get the permissions of any new file; a file
// replaced keeps its own.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "core/FileStream.h"
#include "tests/support/Files.h"

using namespace korvel_test;

// Commits files through RsFileOutStream and compares the mode bits that stat reports: the umask
// decides them for a new file, the earlier mode for a replaced one.
TEST(FileStream, OutputGetsThePermissionsOfANewFile)
{
    TempDir dir;
    // The mask belongs to the whole process, so it is put back before an assertion can leave the
    // test.
    const mode_t previous = umask(027);
    {
        RsFileOutStream out(RsString(dir.file("hud.txd").c_str()));
        out.write("new", 3);
        out.commit();
    }
    umask(previous);
    struct stat info;
    ASSERT_EQ(stat(dir.file("hud.txd").c_str(), &info), 0);
    // 0666 without the bits of 027 is 0640.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(FileStream, ReplacedFileKeepsItsPermissions)
{
    TempDir dir;
    const std::string path = dir.file("game.tex");
    // Under 0444 the commit must still replace a file that has no write bit.
    for (mode_t mode : {0600u, 0755u, 0444u}) {
        writeFile(path, Bytes{1, 2, 3});
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        {
            RsFileOutStream out(RsString(path.c_str()));
            out.write("new", 3);
            out.commit();
        }
        struct stat info;
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, mode);
        EXPECT_EQ(readFile(path), (Bytes{'n', 'e', 'w'}));
        ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    }
}
