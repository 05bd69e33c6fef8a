// What a conversion writes when asked for a game, DXT compression or full
// level chains: which textures change, into what, and that the rest stays
// byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/BufferStream.h"
#include "formats/Formats.h"
#include "formats/TxdOutput.h"
#include "texture/Decode.h"
#include "texture/Encode.h"
#include "texture/MipChain.h"
#include "tests/support/Mh2Writer.h"
#include "tests/support/NifWriter.h"
#include "tests/support/TestPictures.h"

using namespace korvel_test;

namespace {

TextureSet readSet(const Bytes& file, InputFormat format = InputFormat::manhunt2)
{
    BufferStream in(static_cast<unsigned>(file.size()), file.data());
    return readTextures(in, "test", format);
}

// A one-level Bully RGBA texture of a photograph-like picture whose alpha is
// `alpha(pixel index)`.
template <class Alpha>
NifImage rgba(unsigned width, unsigned height, Alpha alpha)
{
    NifImage image = nifTrueColourImage(nifRgba, width, height, 1, 5);
    const RgbaImage photo = makePicture(PictureKind::photo, width, height, 2);
    image.pixels = photo.pixels;
    for (size_t i = 0; i < size_t(width) * height; ++i)
        image.pixels[i * 4 + 3] = alpha(i);
    return image;
}

// Colour PSNR over the pixels that are seen (alpha 128 or more).
double colourPsnr(const RgbaImage& a, const RgbaImage& b)
{
    double error = 0;
    size_t n = 0;
    for (size_t i = 0; i < a.pixels.size(); i += 4) {
        if (a.pixels[i + 3] < 128)
            continue;
        for (int c = 0; c < 3; ++c) {
            const double d = double(a.pixels[i + c]) - b.pixels[i + c];
            error += d * d;
        }
        n += 3;
    }
    return error == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(n) / error);
}

// A one-level 32-bit Manhunt 2 texture whose alpha is `alpha(pixel index)`.
template <class Alpha>
Mh2TextureSource pixels32(const std::string& name, unsigned width, unsigned height, Alpha alpha)
{
    Mh2TextureSource t = makeMh2Texture(name, width, height, Mh2Format::bgra32, 1, 5);
    for (size_t i = 0; i < size_t(width) * height; ++i)
        t.levels[0][i * 4 + 3] = alpha(i);
    return t;
}

std::vector<std::pair<const uint8_t*, unsigned>> levelsOf(const RasterTexture& t)
{
    std::vector<std::pair<const uint8_t*, unsigned>> levels;
    unsigned at = t.dataOffset();
    for (unsigned i = 0; i < t.mipSizes.count; ++i) {
        levels.push_back({t.raster.bytes() + at, t.mipSizes.data[i]});
        at += t.mipSizes.data[i];
    }
    return levels;
}

Bytes levelBytesOf(const RasterTexture& t, unsigned level)
{
    const auto levels = levelsOf(t);
    return Bytes(levels[level].first, levels[level].first + levels[level].second);
}

RgbaImage decoded(const RasterTexture& t, unsigned level)
{
    const auto levels = levelsOf(t);
    return decodeLevel(t, level, levels[level].first, levels[level].second);
}

class ByteSink : public RsOutStream {
public:
    void write(const void* data, unsigned count) override { putBytes(bytes, data, count); }
    Bytes bytes;
};

Bytes txdOf(const TextureSet& set, const TxdTarget* target = nullptr)
{
    ByteSink out;
    set.writeTxd(out, target);
    return out.bytes;
}

} // namespace

TEST(TxdOutput, CompressionFollowsTheAlpha)
{
    NifWriter nif;
    nif.addTexture("opaque.tga", rgba(16, 16, [](size_t) { return 255; }));
    nif.addTexture("cutout.tga", rgba(16, 16, [](size_t i) { return i % 3 ? 255 : 0; }));
    nif.addTexture("smoke.tga", rgba(16, 16, [](size_t i) { return static_cast<uint8_t>(i); }));
    nif.addTexture("blocks.tga", nifDxtImage(nifDxt3, 16, 16, 2, 9));
    const Bytes file = nif.bytes();
    const struct {
        TxdCompression compression;
        PixelFormat opaque, cutout, smoke;
    } cases[] = {
        {TxdCompression::automatic, PixelFormat::dxt1, PixelFormat::dxt1, PixelFormat::dxt5},
        {TxdCompression::dxt1, PixelFormat::dxt1, PixelFormat::dxt1, PixelFormat::dxt1},
        {TxdCompression::dxt5, PixelFormat::dxt5, PixelFormat::dxt5, PixelFormat::dxt5},
    };
    const TextureSet source = readSet(file, InputFormat::bully);
    ASSERT_EQ(source.count(), 4u);
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.compression));
        TextureSet set = readSet(file, InputFormat::bully);
        TxdOutputOptions options;
        options.compression = c.compression;
        prepareForTxd(set, options);
        const PixelFormat expected[] = {c.opaque, c.cutout, c.smoke};
        for (unsigned i = 0; i < 3; ++i) {
            SCOPED_TRACE(set[i].name.c_str());
            EXPECT_EQ(*pixelFormatOf(set[i]), expected[i]);
            ASSERT_EQ(set[i].mipSizes.count, 1u);
            const RgbaImage ours = decoded(set[i], 0), theirs = decoded(source[i], 0);
            // The encoder's tolerance for photographs; DXT1 keeps one bit
            // of alpha, cut at 128, DXT5 interpolates it.
            EXPECT_GE(colourPsnr(theirs, ours), 33);
            for (size_t p = 3; p < ours.pixels.size(); p += 4) {
                const int alpha = theirs.pixels[p];
                if (expected[i] == PixelFormat::dxt1)
                    ASSERT_EQ(ours.pixels[p], alpha >= 128 ? 255 : 0) << p / 4;
                else
                    ASSERT_NEAR(ours.pixels[p], alpha, 12) << p / 4;
            }
        }
        EXPECT_EQ(set[0].hasAlpha, expected[0] == PixelFormat::dxt5 ? 1 : 0);
        EXPECT_EQ(set[1].hasAlpha, 1); // DXT1 with its transparent entry used
        // DXT sources are copied.
        EXPECT_EQ(levelBytesOf(set[3], 0), levelBytesOf(source[3], 0));
        EXPECT_EQ(levelBytesOf(set[3], 1), levelBytesOf(source[3], 1));
        EXPECT_EQ(set.notices.size(), c.compression == TxdCompression::dxt1 ? 1u : 0u);
    }
}

TEST(TxdOutput, MipmapsCompleteTheChainAndKeepTheLevelsHeld)
{
    const Bytes file = writeTcdt({
        pixels32("single", 16, 8, [](size_t) { return 255; }),
        makeMh2Texture("partial", 32, 32, Mh2Format::dxt1, 2, 3),
        makeMh2Texture("whole", 8, 4, Mh2Format::dxt5, 4, 4),
    });
    const TextureSet source = readSet(file);
    TextureSet set = readSet(file);
    TxdOutputOptions options;
    options.mipmaps = true;
    prepareForTxd(set, options);

    // 16 x 8 down to 1 x 1, filtered from level 0 as import makes its chain.
    ASSERT_EQ(set[0].mipSizes.count, 5u);
    EXPECT_EQ(levelBytesOf(set[0], 0), levelBytesOf(source[0], 0));
    const std::vector<RgbaImage> chain = buildMipChain(decoded(source[0], 0), 5);
    for (unsigned i = 1; i < 5; ++i)
        EXPECT_EQ(levelBytesOf(set[0], i), encodeLevel(chain[i], PixelFormat::x8r8g8b8)) << i;
    // A DXT1 chain stopped at 16 x 16: its two levels as stored, then four
    // more encoded in its own format.
    ASSERT_EQ(set[1].mipSizes.count, 6u);
    EXPECT_EQ(*pixelFormatOf(set[1]), PixelFormat::dxt1);
    EXPECT_EQ(levelBytesOf(set[1], 0), levelBytesOf(source[1], 0));
    EXPECT_EQ(levelBytesOf(set[1], 1), levelBytesOf(source[1], 1));
    const std::vector<RgbaImage> dxtChain = buildMipChain(decoded(source[1], 0), 6, true);
    for (unsigned i = 2; i < 6; ++i)
        EXPECT_EQ(levelBytesOf(set[1], i), encodeLevel(dxtChain[i], PixelFormat::dxt1)) << i;
    // A whole chain stays as it is.
    EXPECT_EQ(set[2].mipSizes.count, 4u);
    EXPECT_EQ(levelBytesOf(set[2], 3), levelBytesOf(source[2], 3));

    // With compression the new levels are made from the 32-bit level 0 and
    // encoded with the rest.
    TextureSet both = readSet(file);
    options.compression = TxdCompression::automatic;
    prepareForTxd(both, options);
    ASSERT_EQ(both[0].mipSizes.count, 5u);
    EXPECT_EQ(*pixelFormatOf(both[0]), PixelFormat::dxt1);
    const std::vector<RgbaImage> oneBit = buildMipChain(decoded(source[0], 0), 5, true);
    EXPECT_EQ(levelBytesOf(both[0], 4), encodeLevel(oneBit[4], PixelFormat::dxt1));
}

TEST(TxdOutput, TargetsTakeTheNearestFormatTheirFilesHold)
{
    NifWriter nif;
    nif.addTexture("opaque.tga", nifTrueColourImage(nifRgb, 16, 16, 1, 3));
    nif.addTexture("blocks.tga", nifDxtImage(nifDxt1, 16, 16, 5, 9));
    const Bytes file = nif.bytes();
    const TextureSet source = readSet(file, InputFormat::bully);
    ASSERT_EQ(*pixelFormatOf(source[0]), PixelFormat::x8r8g8b8);

    // San Andreas holds both as they are.
    TextureSet sa = readSet(file, InputFormat::bully);
    TxdOutputOptions options;
    options.target = txdTargetByName("sa");
    prepareForTxd(sa, options);
    EXPECT_TRUE(sa.notices.empty());
    EXPECT_EQ(*pixelFormatOf(sa[0]), PixelFormat::x8r8g8b8);

    // Vice City's and GTA III's Direct3D 8 files keep 32-bit pixels as
    // C8888 only: the opaque texture goes there, exactly, and says so.
    for (const char* name : {"vc", "iii"}) {
        SCOPED_TRACE(name);
        TextureSet set = readSet(file, InputFormat::bully);
        options.target = txdTargetByName(name);
        prepareForTxd(set, options);
        EXPECT_EQ(*pixelFormatOf(set[0]), PixelFormat::a8r8g8b8);
        EXPECT_EQ(decoded(set[0], 0).pixels, decoded(source[0], 0).pixels);
        EXPECT_EQ(levelBytesOf(set[1], 0), levelBytesOf(source[1], 0));
        ASSERT_EQ(set.notices.size(), 1u);
        EXPECT_EQ(std::string(set.notices[0].c_str()),
                  std::string("opaque: written as A8R8G8B8, the nearest to X8R8G8B8 that ") +
                      options.target->gameName + "'s files hold");
    }

    // Sides that aren't powers of two: Direct3D 8 files hold none.
    const Bytes odd = writeTcdt({pixels32("odd", 12, 8, [](size_t) { return 255; })});
    TextureSet set = readSet(odd);
    options.target = txdTargetByName("vc");
    try {
        prepareForTxd(set, options);
        FAIL() << "a 12 x 8 texture went into a Vice City TXD";
    } catch (const RsString& failure) {
        EXPECT_STREQ(failure.c_str(), "the texture odd is 12 x 8 pixels: Vice City takes only sides that are powers "
                                      "of two (such as 256 x 128)");
    }
    TextureSet forSa = readSet(odd);
    options.target = txdTargetByName("sa");
    EXPECT_NO_THROW(prepareForTxd(forSa, options));
}

TEST(TxdOutput, SanAndreasIsTheDefaultDictionaryWithTheGamesDeviceIdAndFilters)
{
    const Bytes file = writeTcdt({
        pixels32("single", 16, 16, [](size_t) { return 255; }),
        makeMh2Texture("chain", 16, 16, Mh2Format::dxt5, 5, 9),
    });
    const TextureSet set = readSet(file);
    const Bytes plain = txdOf(set);
    const Bytes sa = txdOf(set, txdTargetByName("sa"));
    ASSERT_EQ(plain.size(), sa.size());
    // The device id, the struct's second 16-bit word: 2 as San Andreas's own
    // files carry it; the count stays in the first.
    EXPECT_EQ(getU32(plain, 24), 2u);
    EXPECT_EQ(getU32(sa, 24), 2u | 2u << 16);
    // Each native's filter word: linear without levels, linear between
    // levels with them. Nothing else differs.
    const size_t first = 28 + 24 + 4, second = 28 + 12 + getU32(plain, 28 + 4) + 24 + 4;
    EXPECT_EQ(getU32(plain, first), 0x1106u);
    EXPECT_EQ(getU32(sa, first), 0x1102u);
    EXPECT_EQ(getU32(sa, second), 0x1106u);
    Bytes same = sa;
    for (size_t at : {size_t(24), first})
        for (size_t k = 0; k < 4; ++k)
            same[at + k] = plain[at + k];
    EXPECT_EQ(same, plain);
}

TEST(TxdOutput, KeptPalettesStayPixelsForTheWriterAndOthersAreTold)
{
    NifWriter nif;
    std::vector<NifColour> colours(256, NifColour{10, 20, 30, 255});
    const unsigned palette = nif.addPalette(colours);
    nif.addTexture("indexed.tga", nifIndexedImage(Bytes(nifIndexedByteCount(8, 8, 1), 3), 8, 8, 1, palette));
    nif.addTexture("photo.tga", rgba(8, 8, [](size_t) { return 255; }));
    TextureSet set = readSet(nif.bytes(), InputFormat::bully);
    TxdOutputOptions options;
    options.keepPalettes = true;
    options.compression = TxdCompression::automatic;
    options.target = txdTargetByName("vc");
    prepareForTxd(set, options);
    // The palettised texture goes to the writer as its 32-bit pixels, which
    // it palettises again; compression and the target's 32-bit format are
    // for the others.
    EXPECT_EQ(set[0].sourceDepth, 8);
    EXPECT_EQ(*pixelFormatOf(set[0]), PixelFormat::x8r8g8b8);
    EXPECT_EQ(*pixelFormatOf(set[1]), PixelFormat::dxt1);
    EXPECT_TRUE(set.notices.empty());

    // A file with no palettised texture: written as without, and told once.
    NifWriter plain;
    plain.addTexture("a.tga", nifDxtImage(nifDxt1, 8, 8, 1, 1));
    plain.addTexture("b.tga", nifDxtImage(nifDxt5, 8, 8, 1, 2));
    TextureSet none = readSet(plain.bytes(), InputFormat::bully);
    prepareForTxd(none, options);
    ASSERT_EQ(none.notices.size(), 1u);
    EXPECT_STREQ(none.notices[0].c_str(), "none of its textures is palettised: written as without --keep-palettes");
}
