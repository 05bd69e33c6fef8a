// File streams: base names, open failures, short reads and the atomic output.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/FileStream.h"
#include "core/TextWriter.h"
#include "tests/support/Files.h"
#include "tests/support/Failure.h"

using namespace korvel_test;

TEST(FileStream, BaseNames)
{
    const char* cases[][2] = {
        {"C:/games/tex/hud.nft", "hud"}, {"a/b.c.tex", "b.c"}, {"dir/.chk", ""},
        {"dir/readme", "readme"},        {"plain.tex", "plain"}, {"x.y/z", "z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        EXPECT_STREQ(baseNameOf(c[0]).c_str(), c[1]);
    }
}

TEST(FileStream, ReadingFailures)
{
    TempDir dir;
    std::string missing = dir.file("missing.tex");
    RsString baseName;
    EXPECT_EQ(failureOf([&] { RsFileInStream in(baseName, RsString(missing.c_str())); }),
              "failed to open file " + missing + " for binary reading");
    // The base name is derived even when the open fails.
    EXPECT_STREQ(baseName.c_str(), "missing");

    writeFile(dir.file("short.tex"), Bytes{1, 2, 3});
    RsFileInStream in(baseName, RsString(dir.file("short.tex").c_str()));
    EXPECT_EQ(in.size(), 3u);
    char buffer[4];
    EXPECT_EQ(failureOf([&] { in.read(buffer, 4); }), "failed reading 4 Byte from file");
    in.seek(0);
    EXPECT_EQ(failureOf([&] { in.read(buffer, 0); }), "failed reading 0 Byte from file");
    in.seek(1);
    in.read(buffer, 2);
    EXPECT_EQ(in.tell(), 3u);
}

// Reads jump around the file: small ones are served from a window of the
// file, large ones bypass it; every one must see the file's bytes.
TEST(FileStream, ReadsSeeTheFileWhereverThePositionMoves)
{
    TempDir dir;
    Bytes content(40000);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<uint8_t>(i * 7 + i / 251);
    writeFile(dir.file("big.tex"), content);
    RsString baseName;
    RsFileInStream in(baseName, RsString(dir.file("big.tex").c_str()));

    struct Step {
        const char* what;
        unsigned seekTo;
        unsigned count;
    };
    const Step steps[] = {
        {"a header at the start", 0, 12},
        {"a record later in the same window", 9000, 100},
        {"back to the start", 4, 4},
        {"across the end of the window", 16380, 10},
        {"a block larger than the window", 100, 20000},
        {"right after the large block", 20100, 3},
        {"the last byte", 39999, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        in.seek(step.seekTo);
        Bytes buffer(step.count);
        in.read(buffer.data(), step.count);
        EXPECT_EQ(buffer, Bytes(content.begin() + step.seekTo, content.begin() + step.seekTo + step.count));
        EXPECT_EQ(in.tell(), step.seekTo + step.count);
    }
    in.seek(39990);
    in.skip(5);
    uint8_t tail[8];
    EXPECT_EQ(failureOf([&] { in.read(tail, 8); }), "failed reading 8 Byte from file");
    EXPECT_EQ(in.tell(), 40000u);
    EXPECT_EQ(0, std::memcmp(tail, content.data() + 39995, 5));
}

TEST(FileStream, OutputAppearsOnlyOnCommit)
{
    TempDir dir;
    std::string target = dir.file("hud.txd");
    writeFile(target, Bytes{'o', 'l', 'd'});
    {
        RsFileOutStream out(RsString(dir.file("hud.txd").c_str()));
        EXPECT_STREQ(out.path(), target.c_str());
        out.write("new", 3);
        EXPECT_EQ(failureOf([&] { out.write("", 0); }), "failed writing 0 Byte to file");
        // Not committed: the old file stays and the temporary goes.
    }
    EXPECT_EQ(readFile(target), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"hud.txd"});
    {
        RsFileOutStream out(RsString(dir.file("hud.txd").c_str()));
        out.write("new", 3);
        out.commit();
    }
    EXPECT_EQ(readFile(target), (Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"hud.txd"});
}

// A name near the file system's 255-byte limit leaves no room for the
// temporary file's suffix; such output still writes and commits, and leaves
// nothing else behind.
TEST(FileStream, OutputNamedNearTheNameLimit)
{
    TempDir dir;
    const std::string base(251, 'n'); // 255 bytes with ".txd"
    for (bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "abandoned");
        {
            RsFileOutStream out(RsString(dir.file(base + ".txd").c_str()));
            out.write("new", 3);
            if (commit)
                out.commit();
        }
        EXPECT_EQ(listDirectory(dir.path()), commit ? std::vector<std::string>{base + ".txd"} : std::vector<std::string>{});
    }
    EXPECT_EQ(readFile(dir.file(base + ".txd")), (Bytes{'n', 'e', 'w'}));
}

// Small pieces gather in the output's buffer and leave with the next piece
// that does not fit; the file must hold every byte in order.
TEST(FileStream, OutputKeepsEveryPieceInOrder)
{
    TempDir dir;
    const unsigned pieces[] = {12, 4, 40000, 4, 100, 32768, 1, 32767, 3, 70000, 5};
    Bytes expected;
    {
        RsFileOutStream out(RsString(dir.file("pieces.txd").c_str()));
        for (unsigned size : pieces) {
            Bytes piece(size);
            for (unsigned i = 0; i < size; ++i)
                piece[i] = static_cast<uint8_t>(expected.size() + i * 13);
            out.write(piece.data(), size);
            expected.insert(expected.end(), piece.begin(), piece.end());
        }
        // Many small pieces in a row fill the buffer several times over.
        for (unsigned i = 0; i < 30000; ++i) {
            uint8_t word[4] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 7, 9};
            out.write(word, 4);
            expected.insert(expected.end(), word, word + 4);
        }
        out.commit();
    }
    EXPECT_EQ(readFile(dir.file("pieces.txd")), expected);
}

TEST(FileStream, OutputIntoMissingDirectoryFails)
{
    TempDir dir;
    std::string missing = dir.file("nowhere");
    EXPECT_EQ(failureOf([&] { RsFileOutStream out(RsString((missing + "/a.txd").c_str())); }),
              "failed to open file " + missing + "/a.txd for binary writing");
}

TEST(TextWriter, PrintsFormattedText)
{
    TempDir dir;
    std::string path = dir.file("out.txt");
    {
        TextFileWriter writer(path.c_str(), RsFileStream::writing, RsFileStream::text);
        writer.printf("found %u %s files", 3u, "*.nft");
    }
    Bytes text = readFile(path);
    EXPECT_EQ(std::string(text.begin(), text.end()), "found 3 *.nft files");
}
