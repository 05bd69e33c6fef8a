// Message building: every failure the user reads is an RsString.
#include <gtest/gtest.h>

#include <string>

#include "core/RsString.h"

// Checks the string class that is also thrown as the failure type: construction from null or empty
// text, copying, printf-style formatting with a first buffer size, and character replacement. Each
// test builds its own strings and judges them by the text they hand out, so the tests can run in
// any order.
TEST(RsString, EmptyFromNullAndEmptyText)
{
    RsString fromNull(static_cast<const char*>(nullptr));
    RsString fromEmpty("");
    EXPECT_TRUE(fromNull.empty());
    EXPECT_TRUE(fromEmpty.empty());
    EXPECT_STREQ(fromNull.c_str(), "");
    EXPECT_STREQ(fromEmpty.c_str(), "");
}

TEST(RsString, CopiesAreDeep)
{
    RsString first("seek failed");
    RsString copy(first);
    first = copy;
    // Self-assignment has to keep the text: releasing the old buffer before copying would lose it.
    copy = copy;
    EXPECT_STREQ(first.c_str(), "seek failed");
    EXPECT_STREQ(copy.c_str(), "seek failed");
    // Equal text at different addresses shows that neither assignment left the two strings sharing
    // a buffer.
    EXPECT_NE(first.c_str(), copy.c_str());
}

TEST(RsString, Formatting)
{
    EXPECT_STREQ(RsString("failed reading %u Byte from file", 64, 12u).c_str(), "failed reading 12 Byte from file");
    // Longer than the first buffer: formatted again in full, never cut.
    std::string path(200, 'p');
    RsString longText("failed to open file %s for %s %s", 128, path.c_str(), "binary", "reading");
    EXPECT_EQ(std::string(longText.c_str()), "failed to open file " + path + " for binary reading");
    // Sizes 0 and 1 behave as 2; a text of exactly size - 1 fits the first pass.
    EXPECT_STREQ(RsString("%u", 0, 7u).c_str(), "7");
    // "42" needs three bytes with its terminator, so a first buffer of 2 is too small and the
    // second pass runs.
    EXPECT_STREQ(RsString("%u", 1, 42u).c_str(), "42");
    EXPECT_STREQ(RsString("%s", 4, "abc").c_str(), "abc");
    EXPECT_STREQ(RsString("%c%c", 3, 'r', '\0').c_str(), "r");
}

TEST(RsString, EmptyFormattedTextFails)
{
    try {
        // Formatting to zero characters throws instead of giving an empty string, unlike
        // construction from "".
        RsString("%s", 32, "");
        FAIL() << "expected a failure";
    } catch (const RsString& failure) {
        EXPECT_STREQ(failure.c_str(), "failed to build String");
    }
}

TEST(RsString, ReplaceTurnsBackslashesIntoSlashes)
{
    RsString path("C:\\dir\\a.b.tex");
    path.replace('\\', '/');
    EXPECT_STREQ(path.c_str(), "C:/dir/a.b.tex");
    RsString empty;
    empty.replace('\\', '/');
    EXPECT_TRUE(empty.empty());
}
