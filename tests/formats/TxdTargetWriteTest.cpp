// TXDs written for a game, read back by Korvel's reader and by rw-parser:
// the target's platform, stamp on every chunk and device id, and palettised
// sources kept as PAL4 or PAL8 whose pixels are exactly the source's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "core/BufferStream.h"
#include "formats/Formats.h"
#include "formats/TxdOutput.h"
#include "rw/TextureDictionary.h"
#include "texture/Decode.h"
#include "tests/support/Mh2ConsoleWriter.h"
#include "tests/support/Mh2Writer.h"
#include "tests/support/NifWriter.h"
#include "tests/support/RwParser.h"
#include "tests/support/StoriesWriter.h"

using namespace korvel_test;

namespace {

// Both the expected side of the tests and convert read their sources through here, so a difference
// between them comes from preparing, writing or reading back the TXD.
TextureSet readSet(const Bytes& file, InputFormat format)
{
    BufferStream in(static_cast<unsigned>(file.size()), file.data());
    return readTextures(in, "source", format);
}

// Collects a written TXD in memory, so the same bytes can be parsed by readTxd and, when rw-parser
// is there, saved to a file for it.
class ByteSink : public RsOutStream {
public:
    void write(const void* data, unsigned count) override { putBytes(bytes, data, count); }
    Bytes bytes;
};

// Runs a source file through the whole conversion and returns the TXD bytes. It reads a set of its
// own on each call, so a set the caller read from the same file keeps the source's pixels and can
// serve as the expected value. A null options.target selects the default output.
Bytes convert(const Bytes& file, InputFormat format, const TxdOutputOptions& options)
{
    TextureSet set = readSet(file, format);
    // Works on the set in place and must come before writeTxd, which is handed only the target and
    // the palette choice: the other options, such as compression and mipmaps, take effect here or
    // not at all.
    prepareForTxd(set, options);
    ByteSink out;
    set.writeTxd(out, options.target, options.keepPalettes);
    return out.bytes;
}

// Every level of a texture in output form, decoded.
std::vector<RgbaImage> levelsOf(const RasterTexture& t)
{
    std::vector<RgbaImage> levels;
    // The levels lie back to back from dataOffset on, so each one starts where the sizes before it
    // end: with sizes 128 and 32, level 1 begins 128 bytes after level 0.
    unsigned at = t.dataOffset();
    for (unsigned i = 0; i < t.mipSizes.count; ++i) {
        levels.push_back(decodeLevel(t, i, t.raster.bytes() + at, t.mipSizes.data[i]));
        at += t.mipSizes.data[i];
    }
    return levels;
}

// The same for a native read back from a TXD. Both overloads decode through decodeLevel and return
// the levels in stored order, so their results can be compared index by index.
std::vector<RgbaImage> levelsOf(const RwTextureNativeSection& native)
{
    std::vector<RgbaImage> levels;
    unsigned i = 0;
    native.levels.forEachLevel([&](const uint8_t* bytes, unsigned size) {
        // The level number is counted here because the callback receives only bytes and a size; i
        // is captured by reference so that the count carries over from call to call.
        levels.push_back(decodeLevel(native, i++, bytes, size));
    });
    return levels;
}

struct Source {
    const char* name;
    InputFormat format;
    Bytes file;
};

// Five files with nine textures: three of 16 colours, five of 256 and one true-colour texture,
// which shows that asking for palettes doesn't force one on a source that had none. The depth
// counts at the end of PalettesAreKeptExactlyForEveryTarget depend on this list, so a texture
// added here changes them too.
std::vector<Source> palettisedSources()
{
    ChkFile ps2;
    ps2.textures = {palettisedTexture("ps2four", 4, 3, 4, 3, 0b011, 1), palettisedTexture("ps2eight", 5, 4, 8, 2, 0b01, 2),
                    trueColourTexture("ps2true", 3, 3, false, 3)};
    ChkFile psp;
    psp.record = ChkRecord::psp;
    psp.textures = {palettisedTexture("pspfour", 5, 3, 4, 2, 0, 4, ChkRecord::psp),
                    palettisedTexture("pspeight", 4, 4, 8, 1, 0, 5, ChkRecord::psp)};
    NifWriter nif;
    std::vector<NifColour> colours;
    // Red equals the index, so all 256 entries differ and no two can be merged when the palette is
    // rebuilt. The first eight have alpha 0, 32, 64 up to 224 and the rest 255, so a palette that
    // lost its alpha would show.
    for (unsigned i = 0; i < 256; ++i)
        colours.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), uint8_t(i < 8 ? i * 32 : 255)});
    const unsigned palette = nif.addPalette(colours);
    Bytes indices(nifIndexedByteCount(16, 8, 2));
    // 37 is odd, so i * 37 modulo 256 repeats no value within 256 successive bytes: i = 7 gives
    // 259, stored as 3. The indices thus spread over the palette and don't stay in a few entries.
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint8_t>(i * 37);
    nif.addTexture("bullysign.tga", nifIndexedImage(indices, 16, 8, 2, palette));
    return {
        {"Stories PS2", InputFormat::stories, writeChk(ps2)},
        {"Stories PSP", InputFormat::stories, writeChk(psp)},
        {"Bully", InputFormat::bully, nif.bytes()},
        {"Manhunt 2 PS2", InputFormat::manhunt2,
         writeMh2Console({mh2PaletteTexture("mhfour", 32, 16, 4, 2, 0, Mh2Console::ps2, 6),
                          mh2PaletteTexture("mheight", 16, 16, 8, 3, 1, Mh2Console::ps2, 7)},
                         Mh2Console::ps2)},
        {"Manhunt 2 PSP", InputFormat::manhunt2,
         writeMh2Console({mh2PaletteTexture("pspmh", 32, 32, 8, 2, 0, Mh2Console::psp, 8)}, Mh2Console::psp)},
    };
}

} // namespace

// Converts each source for the default output and three named targets, and compares the result
// with the source as read directly. Korvel's own reader is checked first; rw-parser then confirms
// the same file independently.
TEST(TxdTargetWrite, PalettesAreKeptExactlyForEveryTarget)
{
    // Without rw-parser the checks through Korvel's reader still run; only the second half of each
    // round is left out.
    const bool reference = rwParserAvailable();
    TempDir dir;
    // Indexed by source depth, 0 to 8. It is filled outside the loop over targets, so each texture
    // counts once and not four times.
    unsigned depths[9] = {};
    for (const Source& source : palettisedSources()) {
        const TextureSet original = readSet(source.file, source.format);
        for (const RasterTexture* texture : original)
            ++depths[texture->sourceDepth];
        for (const char* target : {"", "sa", "vc", "iii"}) {
            SCOPED_TRACE(std::string(source.name) + " for " + (*target ? target : "the default"));
            TxdOutputOptions options;
            options.target = *target ? txdTargetByName(target) : nullptr;
            options.keepPalettes = true;
            const Bytes txd = convert(source.file, source.format, options);

            BufferStream in(static_cast<unsigned>(txd.size()), txd.data());
            RwTextureDictionarySection read;
            readTxd(in, read);
            // Must stop the test on a mismatch, since the loops below index read and original with
            // the same i.
            ASSERT_EQ(read.count, original.count());
            // Without a target the output is expected to be a Direct3D 9 dictionary stamped
            // 0x1803FFFF; a named target brings its own stamp and platform.
            const uint32_t stamp = options.target ? options.target->versionStamp : 0x1803FFFFu;
            const uint32_t platform = options.target ? options.target->platform : 9;
            EXPECT_EQ(read.stamp, stamp);
            for (unsigned i = 0; i < read.count; ++i) {
                const RwTextureNativeSection& native = read.data[i];
                SCOPED_TRACE(native.name.c_str());
                EXPECT_EQ(native.layout.platform, platform);
                EXPECT_EQ(native.layout.stamp, stamp);
                EXPECT_EQ(native.layout.structStamp, stamp);
                EXPECT_EQ(native.layout.extensionStamp, stamp);
                // Its own depth: PAL4 for 16 colours, PAL8 for 256; a
                // true-colour texture stays 32-bit.
                EXPECT_EQ(native.layout.paletteDepth, original[i].sourceDepth);
                // The mask keeps the two palette bits and drops the pixel format and mipmap bits,
                // which may differ between targets: 0x2600 gives 0x2000, PAL8, and 0x4600 gives
                // 0x4000, PAL4.
                EXPECT_EQ(native.layout.rasterFormat & 0x6000u,
                          original[i].sourceDepth == 4 ? 0x4000u : original[i].sourceDepth == 8 ? 0x2000u : 0u);
                // Re-palettised from pixels that came from a palette: exact,
                // every level.
                const std::vector<RgbaImage> ours = levelsOf(native), theirs = levelsOf(original[i]);
                ASSERT_EQ(ours.size(), theirs.size());
                for (size_t k = 0; k < ours.size(); ++k)
                    EXPECT_EQ(ours[k].pixels, theirs[k].pixels) << "level " << k;
            }

            if (!reference)
                continue;
            const std::string path = dir.file("kept.txd");
            writeFile(path, txd);
            const RwParserResult parsed = readWithRwParser(path);
            ASSERT_TRUE(parsed.ok) << parsed.message;
            EXPECT_EQ(parsed.deviceId, options.target ? options.target->deviceId : 0u);
            // The dictionary, its struct, and per native its chunk, struct
            // and extension, and the dictionary's extension.
            EXPECT_EQ(parsed.stamps.size(), 2 + 3 * read.count + 1);
            // For a dictionary of three textures that is 2 + 9 + 1 = 12 stamps, so one chunk
            // written with another version fails here even if Korvel's reader doesn't expose its
            // stamp.
            for (uint32_t s : parsed.stamps)
                EXPECT_EQ(s, stamp);
            ASSERT_EQ(parsed.textures.size(), read.count);
            for (unsigned i = 0; i < read.count; ++i) {
                const RwParserTexture& t = parsed.textures[i];
                SCOPED_TRACE(t.name);
                EXPECT_EQ(t.platform, platform);
                // Compared with what Korvel's reader found, so the two parsers have to agree on
                // the field as well as on the pixels.
                EXPECT_EQ(t.rasterFormat, read.data[i].layout.rasterFormat);
                EXPECT_EQ(t.levelCount, original[i].mipSizes.count);
                // rw-parser decodes level 0 through the palette.
                EXPECT_EQ(t.level0, levelsOf(original[i])[0].pixels);
            }
        }
    }
    // Every reader told the depth it expanded from.
    EXPECT_EQ(depths[4], 3u);
    // The 256-colour textures are ps2eight, pspeight, bullysign, mheight and pspmh; the 16-colour
    // ones counted above are ps2four, pspfour and mhfour.
    EXPECT_EQ(depths[8], 5u);
    EXPECT_EQ(depths[0], 1u);
}

// Checks the header fields for the two Direct3D 8 targets with a mipmapped DXT1 texture, a DXT5
// one and a true-colour one. Only the target is set, so palettes and compression stay at their
// defaults.
TEST(TxdTargetWrite, Direct3D8TargetsWriteTheGamesFields)
{
    NifWriter nif;
    nif.addTexture("cutout.tga", nifDxtImage(nifDxt1, 16, 16, 5, 3));
    nif.addTexture("smoke.tga", nifDxtImage(nifDxt5, 8, 8, 1, 4));
    nif.addTexture("opaque.tga", nifTrueColourImage(nifRgb, 8, 4, 1, 5));
    const Bytes file = nif.bytes();
    const TextureSet original = readSet(file, InputFormat::bully);
    TempDir dir;
    for (const char* target : {"vc", "iii"}) {
        SCOPED_TRACE(target);
        TxdOutputOptions options;
        options.target = txdTargetByName(target);
        const Bytes txd = convert(file, InputFormat::bully, options);
        BufferStream in(static_cast<unsigned>(txd.size()), txd.data());
        RwTextureDictionarySection read;
        readTxd(in, read);
        EXPECT_EQ(read.deviceId, 0u);
        ASSERT_EQ(read.count, 3u);
        // Offset 76 is Direct3D 8's alpha flag, 87 its DXT version; the
        // raster format hints at alpha; no levels, linear filtering.
        const struct {
            // The DXT1 row follows the alpha found in the generated blocks: with alpha it expects
            // 0x8100 and a flag of 1, without it 0x8200 and 0. The 0x8000 bit goes with its
            // mipmaps; the other two textures have a single level and lack it.
            uint32_t raster;
            uint32_t field76;
            uint8_t field87;
            uint32_t filter;
        } expected[] = {
            {(original[0].hasAlpha ? 0x0100u : 0x0200u) | 0x8000u, original[0].hasAlpha ? 1u : 0u, 1, 0x1106},
            {0x0300, 1, 5, 0x1102},
            {0x0500, 1, 0, 0x1102}, // C8888 for X8R8G8B8, which the games' Direct3D 8 files don't hold
        };
        for (unsigned i = 0; i < 3; ++i) {
            const RwTextureNativeSection& native = read.data[i];
            SCOPED_TRACE(native.name.c_str());
            EXPECT_EQ(native.layout.platform, 8u);
            EXPECT_EQ(native.layout.rasterFormat, expected[i].raster);
            EXPECT_EQ(native.layout.formatField, expected[i].field76);
            EXPECT_EQ(native.layout.lastByte, expected[i].field87);
            EXPECT_EQ(native.filterFlags, expected[i].filter);
            // No tolerance, for the DXT textures too: both sides go through the same decoder, so
            // blocks carried over unchanged decode to equal pixels, while compressing them a
            // second time could alter them.
            EXPECT_EQ(levelsOf(native)[0].pixels, levelsOf(original[i])[0].pixels);
        }
        if (!rwParserAvailable())
            continue;
        const std::string path = dir.file(std::string(target) + ".txd");
        writeFile(path, txd);
        const RwParserResult parsed = readWithRwParser(path);
        ASSERT_TRUE(parsed.ok) << parsed.message;
        for (uint32_t s : parsed.stamps)
            EXPECT_EQ(s, options.target->versionStamp);
        ASSERT_EQ(parsed.textures.size(), 3u);
        for (unsigned i = 0; i < 3; ++i) {
            EXPECT_EQ(parsed.textures[i].platform, 8u);
            // Both DXT textures are declared 16 bits deep; the true-colour one, last in the list,
            // has 32.
            EXPECT_EQ(parsed.textures[i].depth, i == 2 ? 32u : 16u);
        }
        // rw-parser's own decode of the 32-bit level: the source's pixels.
        EXPECT_EQ(parsed.textures[2].level0, levelsOf(original[2])[0].pixels);
    }
}

TEST(TxdTargetWrite, CompressedChainsReadTheSameInRwParser)
{
    // The whole test is skipped here, unlike the others, because its subject is the agreement of
    // two decoders.
    if (!rwParserAvailable())
        GTEST_SKIP() << "node or rw-parser is not installed (tools/setup.sh installs both)";
    NifWriter nif;
    NifImage opaque = nifTrueColourImage(nifRgba, 32, 16, 1, 3);
    // Automatic compression goes by alpha: with each alpha byte set to 255 this picture is
    // expected as DXT1, while smoke keeps its generated alpha and is expected as DXT5.
    for (size_t i = 3; i < opaque.pixels.size(); i += 4)
        opaque.pixels[i] = 255;
    NifImage smoke = nifTrueColourImage(nifRgba, 16, 16, 1, 4);
    nif.addTexture("opaque.tga", opaque);
    nif.addTexture("smoke.tga", smoke);
    const Bytes file = nif.bytes();
    TempDir dir;
    for (const char* target : {"", "sa", "vc", "iii"}) {
        SCOPED_TRACE(*target ? target : "the default");
        TxdOutputOptions options;
        options.target = *target ? txdTargetByName(target) : nullptr;
        options.compression = TxdCompression::automatic;
        // The sources have one level each, so the chains are built during the conversion.
        options.mipmaps = true;
        const Bytes txd = convert(file, InputFormat::bully, options);
        const std::string path = dir.file("compressed.txd");
        writeFile(path, txd);
        const RwParserResult parsed = readWithRwParser(path);
        ASSERT_TRUE(parsed.ok) << parsed.message;
        const RwTextureDictionarySection read = [&] {
            BufferStream in(static_cast<unsigned>(txd.size()), txd.data());
            RwTextureDictionarySection d;
            readTxd(in, d);
            return d;
        }();
        const uint32_t stamp = options.target ? options.target->versionStamp : 0x1803FFFFu;
        for (uint32_t s : parsed.stamps)
            EXPECT_EQ(s, stamp);
        EXPECT_EQ(parsed.deviceId, options.target ? options.target->deviceId : 0u);
        ASSERT_EQ(parsed.textures.size(), 2u);
        // Chains run down to 1 x 1: 32 x 16 halves through 16 x 8, 8 x 4, 4 x 2 and 2 x 1, which
        // makes 6 levels, and 16 x 16 makes 5.
        const unsigned levels[] = {6, 5};
        const PixelFormat formats[] = {PixelFormat::dxt1, PixelFormat::dxt5};
        for (unsigned i = 0; i < 2; ++i) {
            SCOPED_TRACE(parsed.textures[i].name);
            EXPECT_EQ(parsed.textures[i].platform, options.target ? options.target->platform : 9u);
            EXPECT_EQ(parsed.textures[i].levelCount, levels[i]);
            EXPECT_EQ(*pixelFormatOf(read.data[i]), formats[i]);
            const RgbaImage ours = levelsOf(read.data[i])[0];
            // Checked before the loop, which reads both buffers with one index.
            ASSERT_EQ(parsed.textures[i].level0.size(), ours.pixels.size());
            // Decoders round interpolated colours each their own way.
            int worst = 0;
            // Keeps the largest difference of any single channel, alpha included, so one channel
            // off by 2 fails the texture however close the rest are.
            for (size_t k = 0; k < ours.pixels.size(); ++k)
                worst = std::max(worst, std::abs(int(parsed.textures[i].level0[k]) - int(ours.pixels[k])));
            EXPECT_LE(worst, 1);
        }
    }
}
