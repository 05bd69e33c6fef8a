// Output files on POSIX systems get the permissions of any new file.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "core/FileStream.h"
#include "tests/support/Files.h"

using namespace korvel_test;

TEST(FileStream, OutputGetsThePermissionsOfANewFile)
{
    TempDir dir;
    const mode_t previous = umask(027);
    {
        RsFileOutStream out(RsString(dir.file("hud.txd").c_str()));
        out.write("new", 3);
        out.commit();
    }
    umask(previous);
    struct stat info;
    ASSERT_EQ(stat(dir.file("hud.txd").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}
