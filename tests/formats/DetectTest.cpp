// Format detection by leading bytes, including the near misses that must not
// be taken for a format.
#include <gtest/gtest.h>

#include <string>

#include "formats/Detect.h"
#include "tests/support/Files.h"

using namespace korvel_test;

TEST(Detect, SignaturesAndNearMisses)
{
    const std::string nifLine = "Gamebryo File Format, Version 20.3.0.9\n";
    struct Case {
        std::string bytes;
        DetectedFormat expected;
    } cases[] = {
        {std::string("Z2HM\x10\0\0\0", 8), DetectedFormat::manhunt2},
        {"TCDT", DetectedFormat::manhunt2},
        {std::string("xet\0\0\0\0\0", 8), DetectedFormat::stories},
        {nifLine, DetectedFormat::bully},
        // Another NIF version is still a Gamebryo file: its reader names the fault.
        {"Gamebryo File Format, Version 10.0.1.0\n", DetectedFormat::bully},
        {std::string("\x16\0\0\0\x1c\0\0\0\xff\xff\x03\x18", 12), DetectedFormat::txd},
        {"", DetectedFormat::unknown},
        {"TCD", DetectedFormat::unknown},                     // tag cut short
        {"tcdt", DetectedFormat::unknown},                    // tags are case-sensitive
        {"xet!", DetectedFormat::unknown},                    // the Stories tag ends in a zero byte
        {"Gamebryo File", DetectedFormat::unknown},           // header line cut short
        {std::string("\x16\0\0\0\x1c\0\0\0", 8), DetectedFormat::unknown}, // shorter than a chunk header
        {"DDS |\0\0\0", DetectedFormat::unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(detectFormat(reinterpret_cast<const uint8_t*>(c.bytes.data()), static_cast<unsigned>(c.bytes.size())),
                  c.expected);
    }
}

TEST(Detect, FileDetectionReadsOnlyWhatTheFileHolds)
{
    TempDir dir;
    writeFile(dir.file("empty"), {});
    writeFile(dir.file("short"), {'x', 'e'});
    writeFile(dir.file("stories"), {'x', 'e', 't', 0});
    EXPECT_EQ(detectFileFormat(dir.file("empty").c_str()), DetectedFormat::unknown);
    EXPECT_EQ(detectFileFormat(dir.file("short").c_str()), DetectedFormat::unknown);
    EXPECT_EQ(detectFileFormat(dir.file("stories").c_str()), DetectedFormat::stories);
    try {
        detectFileFormat(dir.file("missing").c_str());
        ADD_FAILURE() << "a missing file was detected";
    } catch (const RsString& failure) {
        EXPECT_EQ(std::string(failure.c_str()), "failed to open file " + dir.file("missing") + " for binary reading");
    }
}
