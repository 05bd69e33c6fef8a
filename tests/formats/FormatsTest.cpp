// The format table, detection by leading bytes (including the near misses
// that must not be taken for a format) and the one rule for output names.
#include <gtest/gtest.h>

#include <string>

#include "core/BufferStream.h"
#include "core/FileStream.h"
#include "formats/Formats.h"
#include "tests/support/Files.h"

using namespace korvel_test;

namespace {

// Checks how an input is recognised, described and given an output path. Leading bytes become a
// signature, which this helper turns into its readable name so that a mismatch prints as text; the
// same detection then runs on files and through inputFormatOf, which either returns a game format
// or throws a message naming the input. The table tests tie each format to its names and pattern,
// and the last test covers the path built from directory, base name and input.
std::string detectedName(const std::string& bytes)
{
    return signatureName(
        detectFormat(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<unsigned>(bytes.size())));
}

} // namespace

TEST(Detect, SignaturesAndNearMisses)
{
    const std::string nifLine = "Gamebryo File Format, Version 20.3.0.9\n";
    // Samples with zero bytes that matter are built with an explicit length, because a std::string
    // made from a bare literal ends at the first zero byte. Without it "xet\0" would shrink to
    // three bytes and lose its tag.
    struct Case {
        std::string bytes;
        const char* expected;
    } cases[] = {
        {std::string("Z2HM\x10\0\0\0", 8), "Manhunt 2 tex"},
        {"TCDT", "Manhunt 2 tex"},
        {"TDCT", "Manhunt 2 tex"},
        {std::string("MH2Z\0\0\0\x10", 8), "Manhunt 2 tex"},
        {std::string("xet\0\0\0\0\0", 8), "Stories chk"},
        {nifLine, "Bully nft"},
        // Another NIF version is still a Gamebryo file: its reader names the fault.
        {"Gamebryo File Format, Version 10.0.1.0\n", "Bully nft"},
        {std::string("\x16\0\0\0\x1c\0\0\0\xff\xff\x03\x18", 12), "TXD"},
        {"", "unknown"},
        {"TCD", "unknown"},                                  // tag cut short
        {"tcdt", "unknown"},                                 // tags are case-sensitive
        {"xet!", "unknown"},                                 // the Stories tag ends in a zero byte
        {"Gamebryo File", "unknown"},                        // header line cut short
        {std::string("\x16\0\0\0\x1c\0\0\0", 8), "unknown"}, // shorter than a chunk header
        {"DDS |\0\0\0", "unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(detectedName(c.bytes), c.expected);
    }
}

TEST(Detect, FileDetectionReadsOnlyWhatTheFileHolds)
{
    TempDir dir;
    writeFile(dir.file("empty"), {});
    writeFile(dir.file("short"), {'x', 'e'});
    // Two bytes are fewer than any tag, so detection has to cope with a short read and answer
    // unknown instead of failing.
    writeFile(dir.file("stories"), {'x', 'e', 't', 0});
    EXPECT_EQ(detectFileFormat(dir.file("empty").c_str()).kind, FileSignature::unknown);
    EXPECT_EQ(detectFileFormat(dir.file("short").c_str()).kind, FileSignature::unknown);
    // A game file's signature carries its input format too, so the whole value is compared here,
    // not just the kind.
    EXPECT_EQ(detectFileFormat(dir.file("stories").c_str()), (FileSignature{FileSignature::game, InputFormat::stories}));
    try {
        // A file that can't be opened throws, which keeps it apart from an empty one, reported as
        // unknown.
        detectFileFormat(dir.file("missing").c_str());
        ADD_FAILURE() << "a missing file was detected";
    } catch (const RsString& failure) {
        EXPECT_EQ(std::string(failure.c_str()), "failed to open file " + dir.file("missing") + " for binary reading");
    }
}

// The window's choice order, its labels and patterns, and the command-line
// names all come from one table.
TEST(Formats, TableInChoiceOrder)
{
    struct Case {
        InputFormat format;
        const char* choice;
        const char* display;
        const char* command;
        const char* pattern;
    } cases[] = {
        {InputFormat::bully, "Bully nft", "Bully nft", "nft", "*.nft"},
        {InputFormat::manhunt2, "Manhunt2 tex", "Manhunt 2 tex", "tex", "*.tex"},
        {InputFormat::stories, "Stories chk", "Stories chk", "chk", "*.chk"},
    };
    for (unsigned i = 0; i < inputFormatCount; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.command);
        const FormatInfo& info = inputFormats[i];
        EXPECT_EQ(info.format, c.format);
        // Comparing addresses demands the table entry itself, not an equal copy, so lookups by
        // format and by command name agree on one object.
        EXPECT_EQ(&formatInfo(c.format), &info);
        EXPECT_STREQ(info.choiceName, c.choice);
        EXPECT_STREQ(info.displayName, c.display);
        EXPECT_STREQ(info.fileSpec, c.pattern);
        // The extension is the pattern without its star: "*.nft" + 1 is ".nft".
        EXPECT_STREQ(info.extension, c.pattern + 1);
        EXPECT_EQ(formatByCommandName(c.command), &info);
        // The diffuse filter is set for Bully alone.
        EXPECT_EQ(info.diffuseFilter, c.format == InputFormat::bully);
    }
    // TXD is a signature that detection knows but not an input format, so it has no command name;
    // the lookup returns null for it, and callers must check.
    EXPECT_EQ(formatByCommandName("txd"), nullptr);
    EXPECT_EQ(formatByCommandName(""), nullptr);
}

TEST(Formats, InputFormatOfNamesWhatItIsNot)
{
    struct Case {
        std::string bytes;
        const char* failure;
    } cases[] = {
        {std::string("\x16\0\0\0\x1c\0\0\0\xff\xff\x03\x18", 12), "in.bin is a TXD file already"},
        {"DDS |\0\0\0", "in.bin is not a Manhunt 2 tex, Bully nft or Stories chk file: its first bytes match none of "
                        "them"},
    };
    for (const Case& c : cases) {
        BufferStream in(static_cast<unsigned>(c.bytes.size()), c.bytes.data());
        try {
            // The name is used only for the message here; the format comes from the stream's
            // bytes.
            inputFormatOf(in, "in.bin");
            ADD_FAILURE() << c.failure;
        } catch (const RsString& failure) {
            EXPECT_STREQ(failure.c_str(), c.failure);
        }
    }
    BufferStream tcdt(4, "TCDT");
    // The four tag bytes are enough to settle the format, with no further header behind them.
    EXPECT_EQ(inputFormatOf(tcdt, "a.tex"), InputFormat::manhunt2);
}

TEST(Formats, TxdPathFor)
{
    EXPECT_STREQ(txdPathFor("out", RsString("hud")).c_str(), "out/hud.txd");
    // The directory is joined as given, so its trailing slash stays and doubles. ".txd" is
    // appended to the base name, not put in place of an extension: "b.c" becomes "b.c.txd".
    EXPECT_STREQ(txdPathFor("/a/b/", RsString("b.c")).c_str(), "/a/b//b.c.txd");
    EXPECT_STREQ(txdPathFor(".", RsString("")).c_str(), "./.txd");
    const std::string longName(300, 'n');
    EXPECT_EQ(std::string(txdPathFor("d", RsString(longName.c_str())).c_str()), "d/" + longName + ".txd");

    // An input named <base>.txd in any case never gets its own name back.
    struct Case {
        const char* directory;
        const char* input;
        const char* path;
    };
    // ".pc" is added only when the plain result would land on the input: d/a.TXD into "d" would
    // give d/a.txd, the same file where case is ignored. "d/." counts as the same directory, while
    // "out" doesn't and keeps the plain name. For a.txd.bak only the last extension is dropped, so
    // the base is a.txd and the result, a.txd.txd, differs from the input.
    const Case cases[] = {
        {"d", "d/a.TXD", "d/a.pc.txd"},
        {"d", "d\\a.txd", "d/a.pc.txd"},
        {"d/.", "d/a.TxD", "d/./a.pc.txd"},
        {"out", "d/a.TXD", "out/a.txd"},
        {"d", "d/a.tex", "d/a.txd"},
        {"d", "d/a.txd.bak", "d/a.txd.txd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // The base name comes from the input as in a real conversion; "d\\a.txd" must give "a", so
        // a backslash has to count as a separator.
        const RsString base = baseNameOf(inputPathOf(c.input).c_str());
        EXPECT_STREQ(txdPathFor(c.directory, base, c.input).c_str(), c.path);
    }
}
