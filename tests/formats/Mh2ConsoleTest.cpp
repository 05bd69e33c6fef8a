// The Manhunt 2 reader on PS2 and PSP dictionaries made by the test writer:
// every depth, swizzled and plain PS2 levels, PSP tiles, mip chains with the
// short 4-bit tail, the console told from the records' signals or named by
// the caller, and the failures of damaged files.
#include <gtest/gtest.h>

#include <functional>

#include "core/BufferStream.h"
#include "formats/manhunt2/Tcdt.h"
#include "tests/support/Mh2ConsoleWriter.h"
#include "tests/support/Mh2Load.h"

using namespace korvel_test;

namespace {

// Every texture as the writer says a reader must make it.
void expectTextures(const Tcdt& tcdt, const std::vector<Mh2ConsoleTexture>& sources, Mh2Console console)
{
    // tcdt.data is indexed by the position in sources, so a shorter dictionary must stop here.
    ASSERT_EQ(tcdt.count, sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        const Mh2ConsoleTexture& s = sources[i];
        const Mh2Texture& t = tcdt.data[i];
        SCOPED_TRACE(s.name + " " + std::to_string(s.width) + "x" + std::to_string(s.height) + " " +
                     std::to_string(s.depth) + "-bit");
        EXPECT_STREQ(t.name.c_str(), s.name.c_str());
        EXPECT_EQ(t.width, s.width);
        EXPECT_EQ(t.height, s.height);
        EXPECT_EQ(t.dxtVersion, 0);
        const Bytes expected = mh2ConsoleExpectedPixels(s, console);
        const std::vector<uint32_t> sizes = mh2ConsoleExpectedLevelSizes(s, console);
        // Comparing whole vectors checks the number of levels and the size of each at once; a
        // short tail that was wrongly kept shows up here as an extra entry.
        EXPECT_EQ(std::vector<uint32_t>(t.mipSizes.begin(), t.mipSizes.end()), sizes);
        // The pixels begin at dataOffset() inside the raster, so the bytes before it don't count.
        // The lengths must agree first because std::equal takes its length from expected alone and
        // would read past a shorter raster.
        ASSERT_EQ(t.raster.count - t.dataOffset(), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), t.raster.bytes() + t.dataOffset()));
        EXPECT_EQ(t.hasAlpha, mh2ConsoleExpectedAlpha(s, console) ? 1 : 0);
    }
}

// After the name come width, height, bits per pixel, level count and the swizzle bits, where bit n
// stands for level n. With bits 2, p4_256x128_level0_plain has its first level plain and its
// second swizzled. p8_32x16_high_bits sets bits 0 to 4 for a single level, so the reader has to
// ignore bits that have no level.
std::vector<Mh2ConsoleTexture> ps2Textures()
{
    const Mh2Console c = Mh2Console::ps2;
    return {
        mh2PaletteTexture("p8_32_swizzled", 32, 32, 8, 1, 3, c, 1),
        mh2PaletteTexture("p8_64_chain", 64, 64, 8, 3, 7, c, 2), // levels 0..2 swizzled
        mh2PaletteTexture("p8_16x128_plain", 16, 128, 8, 1, 0, c, 3),
        mh2PaletteTexture("p8_16_two_levels", 16, 16, 8, 2, 1, c, 4), // 8 x 8 level plain and complete
        mh2PaletteTexture("p8_32x16_high_bits", 32, 16, 8, 1, 0x1F, c, 5),
        mh2PaletteTexture("p4_32_swizzled", 32, 32, 4, 1, 1, c, 6),
        mh2PaletteTexture("p4_64_tail", 64, 64, 4, 4, 3, c, 7), // 8 x 8 tail short: 3 levels kept
        mh2PaletteTexture("p4_16_tail", 16, 16, 4, 2, 0, c, 8), // 8 x 8 tail short: 1 level kept
        mh2PaletteTexture("p4_8_padded", 8, 8, 4, 1, 0, c, 9),
        mh2PaletteTexture("p4_128x8_plain", 128, 8, 4, 1, 0, c, 10),
        mh2PaletteTexture("p4_256x128_level0_plain", 256, 128, 4, 2, 2, c, 11),
        mh2TrueColourTexture("rgba_32", 32, 32, c, 12),
    };
}

// The swizzle bits are 0 throughout, since PSP levels are stored in tiles of 16 bytes by 8 rows
// instead. The 4-bit sizes cover rows narrower than a tile, 4 bytes for 8 pixels and 8 bytes for
// 16, as well as rows several tiles wide, such as 64 bytes for 128 pixels.
std::vector<Mh2ConsoleTexture> pspTextures()
{
    const Mh2Console c = Mh2Console::psp;
    return {
        mh2PaletteTexture("p8_32x16", 32, 16, 8, 1, 0, c, 21),
        mh2PaletteTexture("p8_16_one_tile", 16, 16, 8, 1, 0, c, 22),
        mh2PaletteTexture("p8_64x32", 64, 32, 8, 1, 0, c, 23),
        mh2PaletteTexture("p4_8_padded", 8, 8, 4, 1, 0, c, 24),
        mh2PaletteTexture("p4_16x8_padded", 16, 8, 4, 1, 0, c, 25),
        mh2PaletteTexture("p4_64x16", 64, 16, 4, 1, 0, c, 26),
        mh2PaletteTexture("p4_128x32_chain", 128, 32, 4, 2, 0, c, 27),
        mh2TrueColourTexture("rgba_32", 32, 32, c, 28),
    };
}

// Overwrites four bytes, lowest first, whatever the machine's own order: 65536 is stored as 00 00
// 01 00. The caller must keep at + 4 within the buffer, as nothing is checked here.
void storeLE(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

TEST(Mh2Console, Ps2TexturesPlainAndCompressed)
{
    const std::vector<Mh2ConsoleTexture> sources = ps2Textures();
    const Bytes plain = writeMh2Console(sources, Mh2Console::ps2, true);
    // The same dictionary goes through bare and in its envelope, and both must read alike. No
    // platform is named, so each pass also tests the guess.
    for (const Bytes& file : {plain, wrapZ2hm(plain)}) {
        Tcdt tcdt;
        loadTcdt(tcdt, file);
        EXPECT_EQ(tcdt.platform, Mh2Platform::ps2);
        // No notice means the signals agreed. The file mixes swizzled, plain and narrow textures,
        // and none of them may count as a sign of PSP.
        EXPECT_TRUE(tcdt.notices.empty());
        expectTextures(tcdt, sources, Mh2Console::ps2);
    }
}

TEST(Mh2Console, PspTexturesPlainAndCompressed)
{
    const std::vector<Mh2ConsoleTexture> sources = pspTextures();
    const Bytes plain = writeMh2Console(sources, Mh2Console::psp);
    for (const Bytes& file : {plain, wrapZ2hm(plain)}) {
        Tcdt tcdt;
        loadTcdt(tcdt, file);
        EXPECT_EQ(tcdt.platform, Mh2Platform::psp);
        // The textures are PSP by their opaque alpha of 0xFF and, in the narrow ones, by their
        // padded rows; a notice here would mean that one of them was taken for PS2.
        EXPECT_TRUE(tcdt.notices.empty());
        expectTextures(tcdt, sources, Mh2Console::psp);
    }
}

TEST(Mh2Console, ShortTailEndsTheChain)
{
    // A 4-bit 16 x 16 texture: level 1 (8 x 8) has a nominal pitch of 4
    // bytes; its 32 stored bytes are 4 rows 8 bytes apart, half the level.
    const Mh2ConsoleTexture t = mh2PaletteTexture("tail", 16, 16, 4, 2, 0, Mh2Console::ps2, 30);
    Mh2FrameLayout layout;
    const Bytes file = writeMh2Console({t}, Mh2Console::ps2, false, &layout);
    // The palette follows the 128 + 32 stored bytes directly.
    EXPECT_EQ(layout.palettes[0], layout.pixels[0] + 160);
    Tcdt tcdt;
    loadTcdt(tcdt, file);
    ASSERT_EQ(tcdt.data[0].mipSizes.count, 1u);
    // Sizes are those of the decoded level at 4 bytes a pixel, 1024 here, and not the 128 bytes
    // stored.
    EXPECT_EQ(tcdt.data[0].mipSizes.data[0], 16u * 16 * 4);
}

TEST(Mh2Console, PlatformFromSignalsOrNamed)
{
    using C = Mh2Console;
    // PS2 palettes say PS2 by their alpha alone, a swizzled level says PS2,
    // a row padded to 16 bytes says PSP; signs both ways say nothing sure.
    Mh2ConsoleTexture swizzledOpaqueFF = mh2PaletteTexture("s", 32, 32, 8, 1, 1, C::ps2, 40);
    // Takes away the PS2 sign in the palette and leaves one for PSP, since 0xFF is full alpha
    // there. The swizzled level still says PS2, so the two signs disagree.
    for (Mh2Colour& colour : swizzledOpaqueFF.palette)
        colour.alpha = 0xFF;
    // The opposite mixture: a 4-bit row of 8 pixels needs 4 bytes but is padded to 16, which says
    // PSP, while the alpha of 0x80 says PS2.
    Mh2ConsoleTexture paddedAlpha80 = mh2PaletteTexture("p", 8, 8, 4, 1, 0, C::psp, 41);
    for (Mh2Colour& colour : paddedAlpha80.palette)
        colour.alpha = 0x80;
    paddedAlpha80.pitch = 16; // so in a PS2 file too
    struct Case {
        const char* what;
        Bytes file;
        Mh2Platform expected;
        // Empty when the reader must give no notice, either because the signs agree or because
        // there is nothing to guess.
        std::string notice;
    };
    const std::string none = "read as PS2: nothing in the file tells PS2 from PSP";
    const std::string both = "read as PS2: the file shows signs of both PS2 and PSP";
    // Signs are gathered over the whole file: in "swizzled and padded" the first texture speaks
    // for PS2 and the second brings in the PSP sign. PS2 is the answer whenever the signs conflict
    // or are absent, and only the notice tells those two apart. A file without textures has no
    // record to judge by, so it stays at pc without a notice.
    const Case cases[] = {
        {"PS2 plain, alpha 0x80", writeMh2Console({mh2PaletteTexture("a", 16, 16, 8, 1, 0, C::ps2, 42)}, C::ps2),
         Mh2Platform::ps2, ""},
        {"PS2 swizzled, alpha 0xFF", writeMh2Console({swizzledOpaqueFF}, C::ps2), Mh2Platform::ps2, both},
        {"PS2 swizzled, alpha 0x80", writeMh2Console({mh2PaletteTexture("e", 32, 32, 4, 1, 1, C::ps2, 47)}, C::ps2),
         Mh2Platform::ps2, ""},
        {"PSP, alpha 0xFF", writeMh2Console({mh2PaletteTexture("b", 32, 16, 8, 1, 0, C::psp, 43)}, C::psp),
         Mh2Platform::psp, ""},
        {"PSP padded row, alpha 0x80", writeMh2Console({paddedAlpha80}, C::psp), Mh2Platform::ps2, both},
        {"swizzled and padded",
         writeMh2Console({mh2PaletteTexture("c", 32, 32, 8, 1, 1, C::ps2, 44), paddedAlpha80}, C::ps2),
         Mh2Platform::ps2, both},
        {"32-bit textures only", writeMh2Console({mh2TrueColourTexture("d", 32, 32, C::psp, 45)}, C::psp),
         Mh2Platform::ps2, none},
        {"no textures", writeMh2Console({}, C::psp), Mh2Platform::pc, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tcdt tcdt;
        loadTcdt(tcdt, c.file);
        EXPECT_EQ(tcdt.platform, c.expected);
        EXPECT_EQ(tcdt.notices.size(), c.notice.empty() ? 0u : 1u);
        // An expected notice that is missing has already failed the count above; the guard keeps
        // that failure from turning into a read of an empty list.
        if (!tcdt.notices.empty()) {
            EXPECT_EQ(std::string(tcdt.notices[0].c_str()), c.notice);
        }
    }

    // Named, the platform is obeyed and nothing is guessed: PSP pixels that
    // the signals would read as PS2.
    const Mh2ConsoleTexture psp32 = mh2TrueColourTexture("rgba", 32, 32, C::psp, 46);
    Tcdt named;
    // A file of this kind is guessed as PS2 in the cases above, so reading it as PSP can come only
    // from the named platform.
    loadTcdt(named, writeMh2Console({psp32}, C::psp), Mh2Platform::psp);
    EXPECT_EQ(named.platform, Mh2Platform::psp);
    EXPECT_TRUE(named.notices.empty());
    expectTextures(named, {psp32}, C::psp);
    // And PS2 pixels read as PS2 when named so.
    const std::vector<Mh2ConsoleTexture> ps2 = {swizzledOpaqueFF};
    Tcdt namedPs2;
    // Guessing from this texture gives the notice about both consoles; here the name settles it,
    // and the pixels are still unswizzled.
    loadTcdt(namedPs2, writeMh2Console(ps2, C::ps2), Mh2Platform::ps2);
    expectTextures(namedPs2, ps2, C::ps2);

    // Naming a platform doesn't override the letters at the start of the file: a Wii dictionary
    // begins with TDCT, so this one is refused and not misread.
    EXPECT_EQ(tcdtLoadFailure(writeMh2Console({psp32}, C::psp), Mh2Platform::wii),
              "this is not a Wii dictionary: it begins with TCDT, not TDCT");
}

TEST(Mh2Console, Failures)
{
    // The edits to a record's fields hit the second texture, so the reader must get through a
    // sound record first and then name the right texture in its message. The second one's pixels
    // take 512 + 128 + 32 = 672 bytes, the number in the messages below; its 8 x 8 level is a
    // short tail.
    const std::vector<Mh2ConsoleTexture> two = {mh2PaletteTexture("first", 16, 16, 8, 1, 1, Mh2Console::ps2, 50),
                                                mh2PaletteTexture("second", 32, 32, 4, 3, 1, Mh2Console::ps2, 51)};
    Mh2FrameLayout layout;
    const Bytes good = writeMh2Console(two, Mh2Console::ps2, false, &layout);
    const uint32_t size = static_cast<uint32_t>(good.size());
    const uint32_t second = layout.records[1];
    // Each case edits its own copy of good, so changes don't add up. The edits keep the length,
    // which is why offsets from layout hold in every copy.
    auto changed = [&](std::function<void(Bytes&)> change) {
        Bytes b = good;
        change(b);
        return b;
    };
    namespace r = mh2ConsoleRecord;
    struct Failure {
        const char* what;
        Bytes file;
        std::string message;
    };
    // Several values sit just past a limit. A row of 32 4-bit pixels needs 16 bytes, so a pitch of
    // 15 is one short; a side of 32 reaches 1 at its sixth level, so 7 levels are one too many.
    // Others aim at 32-bit overflow: 0xFFFFFFF0 + 672 would wrap to 656 and seem to lie inside the
    // file, and a pitch of 0x40000000 times 32 rows doesn't fit, so the message gives the largest
    // 32-bit value.
    const Failure failures[] = {
        {"depth 16", changed([&](Bytes& b) { storeLE(b, second + r::depth, 16); }),
         "texture second has 16 bits per pixel, where Manhunt 2 consoles store 4, 8 or 32"},
        {"width 0", changed([&](Bytes& b) { storeLE(b, second + r::width, 0); }),
         "the texture second has no pixels: its size is 0 x 32"},
        {"width 65536", changed([&](Bytes& b) { storeLE(b, second + r::width, 65536); }),
         "the texture second is 65536 x 32 pixels: a TXD holds sides of at most 65535"},
        {"pitch short of the row", changed([&](Bytes& b) { storeLE(b, second + r::pitch, 15); }),
         "texture second: its rows of 15 bytes are shorter than its 32 pixels need"},
        {"levels below one pixel", changed([&](Bytes& b) { b[second + r::levelCount] = 7; }),
         "texture second: its 7 levels run below one pixel"},
        // Found by the fuzzer: the side was shifted by the level count
        // before the count was bounded.
        {"more levels than bits in a side", changed([&](Bytes& b) { b[second + r::levelCount] = 101; }),
         "texture second: its 101 levels run below one pixel"},
        {"pixels past the end", changed([&](Bytes& b) { storeLE(b, second + r::pixels, size - 100); }),
         "texture second: its 672 bytes of pixels at " + std::to_string(size - 100) +
             " run past the end of the dictionary"},
        {"pixel offset past the end", changed([&](Bytes& b) { storeLE(b, second + r::pixels, 0xFFFFFFF0u); }),
         "texture second: its 672 bytes of pixels at 4294967280 run past the end of the dictionary"},
        {"pitch too large for the file", changed([&](Bytes& b) { storeLE(b, second + r::pitch, 0x40000000u); }),
         "texture second: its 4294967295 bytes of pixels at " + std::to_string(layout.pixels[1]) +
             " run past the end of the dictionary"},
        {"palette past the end", changed([&](Bytes& b) { storeLE(b, second + r::palette, size - 10); }),
         "texture second: its palette at " + std::to_string(size - 10) + " runs past the end of the dictionary"},
        {"record past the end", changed([&](Bytes& b) { storeLE(b, layout.records[0], size + 1); }),
         "offset out of stream: no offset " + std::to_string(size + 1) + " in stream of size " +
             std::to_string(size)},
        {"more textures than records fit", changed([&](Bytes& b) { storeLE(b, 0x20, size / 104 + 1); }),
         "this Manhunt 2 tex file names " + std::to_string(size / 104 + 1) + " textures, more than its " +
             std::to_string(size) + " bytes can hold"},
        {"records sharing one pixel block",
         changed([&](Bytes& b) {
             // Six records pass the check on the texture count, as 6 x 104 bytes fit in the file,
             // so the reader goes on to the pixel blocks.
             storeLE(b, 0x20, 6);
             // The record links to itself, and each block lies within the file, so only the
             // running total gives it away: 256 + 5 x 672 = 3616 bytes, more than the file holds.
             storeLE(b, second + r::next, second); // the second record five times
         }),
         "the pixel blocks of this Manhunt 2 tex file add up to more than its " + std::to_string(size) + " bytes"},
        {"not a dictionary", changed([&](Bytes& b) { b[0] = 'X'; }), "not a valide Manhunt 2 tex format"},
        {"compressed, not a dictionary", changed([&](Bytes& b) { b[3] = 'X', b = wrapZ2hm(b); }),
         "not a valide Manhunt 2 tex format"},
    };
    // Shows that the unedited file loads, so each message below comes from its edit alone.
    EXPECT_EQ(tcdtLoadFailure(good), "<ok>");
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.what);
        EXPECT_EQ(tcdtLoadFailure(f.file), f.message);
    }
}

TEST(Mh2Console, SwizzleBitsOnSidesTheBlocksDoNotCover)
{
    // Found by the fuzzer: a swizzle bit on a 48 x 20 level sent the 8-bit
    // unswizzle past the level. Sides that are no powers of two, like levels
    // under 16 x 4, are read as stored.
    const std::vector<Mh2ConsoleTexture> sources = {
        mh2PaletteTexture("wide", 48, 20, 8, 1, 0, Mh2Console::ps2, 60),
        mh2PaletteTexture("narrow", 8, 8, 4, 1, 0, Mh2Console::ps2, 61),
    };
    Mh2FrameLayout layout;
    Bytes file = writeMh2Console(sources, Mh2Console::ps2, false, &layout);
    // The bits are set after writing, so the pixels stay in plain order while the record claims
    // that they are swizzled. 48 and 20 are no powers of two, and 8 pixels are narrower than 16,
    // so the reader must ignore the claim for both textures.
    for (uint32_t record : layout.records)
        file[record + mh2ConsoleRecord::swizzle] = 0xFF;
    Tcdt tcdt;
    loadTcdt(tcdt, file);
    expectTextures(tcdt, sources, Mh2Console::ps2);
}
