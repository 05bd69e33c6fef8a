// File names beyond ASCII: the program holds them in UTF-8 and every system
// call must find the same file under them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/FileStream.h"
#include "platform/File.h"
#include "platform/Paths.h"
#include "tests/support/Failure.h"
#include "tests/support/Files.h"

using namespace korvel_test;

namespace {
// Latin with accents, Cyrillic, CJK and a character outside the BMP (a
// surrogate pair in UTF-16).
const std::string names[] = {"t\xC3\xA9l\xC3\xA9" "phone", "\xD1\x82\xD0\xB5\xD0\xBA\xD1\x81\xD1\x82",
                             "\xE6\x96\x87\xE5\xAD\x97", "emoji-\xF0\x9F\x98\x80"};
} // namespace

TEST(FileNames, NonAsciiNamesReadWriteAndList)
{
    TempDir dir;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string folder = dir.file(name + "-folder");
        ASSERT_TRUE(std::filesystem::create_directory(platform::nativePath(folder)));
        writeFile(folder + "/" + name + ".nft", Bytes{1, 2, 3, 4, 5});

        RsString baseName;
        RsFileInStream in(baseName, RsString((folder + "/" + name + ".nft").c_str()));
        EXPECT_EQ(std::string(baseName.c_str()), name);
        EXPECT_EQ(in.size(), 5u);
        uint8_t bytes[5];
        in.read(bytes, 5);
        EXPECT_EQ(bytes[4], 5);
        {
            RsFileOutStream out(RsString((folder + "/" + baseName.c_str() + ".txd").c_str()));
            out.write("new", 3);
            out.commit();
        }
        EXPECT_EQ(readFile(folder + "/" + name + ".txd"), (Bytes{'n', 'e', 'w'}));
        EXPECT_EQ(listDirectory(folder), (std::vector<std::string>{name + ".nft", name + ".txd"}));
        EXPECT_EQ(platform::utf8Path(platform::nativePath(folder)), folder);
    }
}

TEST(FileNames, MissingNonAsciiFileIsNamedInTheFailure)
{
    TempDir dir;
    const std::string path = dir.file(names[2] + ".tex");
    RsString baseName;
    EXPECT_EQ(failureOf([&] { RsFileInStream in(baseName, RsString(path.c_str())); }),
              "failed to open file " + path + " for binary reading");
}

// Replacing is one step: the target holds the old or the new bytes, and the
// temporary name is gone.
TEST(PlatformFile, ReplaceTakesThePlaceOfAnExistingFile)
{
    TempDir dir;
    const std::string target = dir.file(names[0] + ".txd");
    const std::string source = dir.file("new.tmp");
    writeFile(target, Bytes{'o', 'l', 'd'});
    writeFile(source, Bytes{'n', 'e', 'w'});
    ASSERT_TRUE(platform::replaceFile(source.c_str(), target.c_str()));
    EXPECT_EQ(readFile(target), (Bytes{'n', 'e', 'w'}));
    EXPECT_FALSE(fileExists(source));
}

TEST(PlatformFile, NewFilesNeverOpenAnExistingOne)
{
    TempDir dir;
    const std::string path = dir.file(names[3]);
    platform::Creation result;
    FILE* first = platform::createNewFile(path.c_str(), result);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(result, platform::Creation::created);
    EXPECT_EQ(platform::createNewFile(path.c_str(), result), nullptr);
    EXPECT_EQ(result, platform::Creation::exists);
    std::fclose(first);

    // A folder is no regular file and has no size to read.
    FILE* folder = platform::openFile(dir.path().c_str(), "rb");
    uint64_t size = 0;
    if (folder) {
        EXPECT_FALSE(platform::regularFileSize(folder, size));
        std::fclose(folder);
    }
}
