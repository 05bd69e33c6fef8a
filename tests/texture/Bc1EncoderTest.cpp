// The colour-block encoder, block by block, checked through libsquish's
// decoder (the project's): blocks of one colour as close as any pair of end
// points allows, the three-colour mode where it fits and only where it may
// be used, transparent pixels kept transparent, and bytes that depend on the
// pixels alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <squish.h>

#include "texture/Bc1Encoder.h"
#include "texture/Encode.h"
#include "tests/support/TestPictures.h"

using namespace korvel_test;

namespace {

struct Pixel {
    uint8_t r, g, b, a;
};

// A 4 x 4 block of `pixels` (repeated in order where fewer than 16).
std::vector<uint8_t> blockOf(const std::vector<Pixel>& pixels)
{
    std::vector<uint8_t> rgba(64);
    for (size_t i = 0; i < 16; ++i) {
        const Pixel& p = pixels[i % pixels.size()];
        std::copy_n(&p.r, 4, &rgba[i * 4]);
    }
    return rgba;
}

// The colour block decoded by libsquish, as DXT1 (three colours where the
// first end point is not above the second) or as the colour half of DXT5
// (always four).
std::vector<uint8_t> decode(const uint8_t colour[8], bool dxt1)
{
    uint8_t block[16] = {};
    if (!dxt1)
        block[0] = block[1] = 255; // opaque alpha
    std::memcpy(dxt1 ? block : block + 8, colour, 8);
    std::vector<uint8_t> rgba(64);
    squish::Decompress(rgba.data(), block, dxt1 ? squish::kDxt1 : squish::kDxt5);
    return rgba;
}

int squaredError(const std::vector<uint8_t>& rgba, const std::vector<uint8_t>& decoded)
{
    int error = 0;
    for (int i = 0; i < 64; ++i)
        if (i % 4 != 3)
            error += (rgba[i] - decoded[i]) * (rgba[i] - decoded[i]);
    return error;
}

// For each 8-bit value, the least squared distance the decoder's inner entry
// can come to it, over every pair of end points, in the four-colour mode
// (entry 2: two thirds of the first end point) and the three-colour one
// (entry 2: half way), for a 5-bit and the 6-bit channel: worked out by
// decoding blocks whose red or green end points run through every pair.
struct InnerEntryBest {
    int distance[2][2][256]; // [sixBits][threeColour][value]

    InnerEntryBest()
    {
        for (auto& a : distance)
            for (auto& b : a)
                std::fill(std::begin(b), std::end(b), INT_MAX);
        for (int six = 0; six < 2; ++six)
            for (int three = 0; three < 2; ++three) {
                const int top = six ? 63 : 31, shift = six ? 5 : 11;
                for (int a = 0; a <= top; ++a)
                    for (int b = 0; b <= top; ++b) {
                        // Four colours need the first end point above the
                        // second, three not above it; entry 3 of the pair
                        // swapped is entry 2 of the pair as given.
                        const bool swap = three ? a > b : a < b;
                        const uint16_t first = static_cast<uint16_t>((swap ? b : a) << shift),
                                       second = static_cast<uint16_t>((swap ? a : b) << shift);
                        const uint8_t index = swap && !three ? 3 : 2; // for pixel 0
                        const uint8_t colour[8] = {uint8_t(first),  uint8_t(first >> 8), uint8_t(second),
                                                   uint8_t(second >> 8), index, 0, 0, 0};
                        const std::vector<uint8_t> rgba = decode(colour, true);
                        const int entry = rgba[six ? 1 : 0];
                        for (int value = 0; value < 256; ++value)
                            distance[six][three][value] =
                                std::min(distance[six][three][value], (entry - value) * (entry - value));
                    }
            }
    }
};

} // namespace

// A block of one colour comes out as close as the decoder allows: for every
// grey and a few colours, its error is the least that one mode's inner entry
// reaches in all three channels (DXT1 may take either mode, DXT5 only four
// colours).
TEST(Bc1Encoder, OneColourBlocksAsCloseAsAnyEndPoints)
{
    static const InnerEntryBest best;
    std::vector<Pixel> colours;
    for (int v = 0; v < 256; ++v)
        colours.push_back({uint8_t(v), uint8_t(v), uint8_t(v), 255});
    for (Pixel p : {Pixel{255, 0, 0, 255}, Pixel{1, 254, 3, 255}, Pixel{130, 77, 200, 255}, Pixel{6, 250, 129, 255}})
        colours.push_back(p);
    for (bool dxt1 : {true, false})
        for (const Pixel& p : colours) {
            SCOPED_TRACE(std::string(dxt1 ? "DXT1 " : "DXT5 ") + std::to_string(p.r) + " " + std::to_string(p.g) +
                         " " + std::to_string(p.b));
            const std::vector<uint8_t> rgba = blockOf({p});
            uint8_t colour[8];
            encodeColourBlock(rgba.data(), 0xFFFF, dxt1 ? ColourBlockKind::dxt1 : ColourBlockKind::weightedByAlpha,
                              colour);
            int least = INT_MAX;
            for (int three = 0; three < (dxt1 ? 2 : 1); ++three)
                least = std::min(least, best.distance[0][three][p.r] + best.distance[1][three][p.g] +
                                            best.distance[0][three][p.b]);
            EXPECT_EQ(squaredError(rgba, decode(colour, dxt1)), 16 * least);
        }
}

// Three colours half way apart, with end points the decoder widens exactly,
// fit the three-colour mode exactly and the four-colour mode not at all
// (its entries are a third apart, and neither end can be stretched past 0 or
// 255): DXT1 takes three colours, opaque ones (no index 3). DXT5 colour
// blocks always decode as four colours, so their first end point is above
// the second (or the same, all pixels on it), whatever fits best.
TEST(Bc1Encoder, ThreeColourModeOnlyWhereItMayBeUsed)
{
    const Pixel low{8, 8, 8, 255}, high{255, 255, 255, 255}, middle{131, 131, 131, 255}; // (8 + 255) / 2
    const std::vector<uint8_t> rgba = blockOf({low, middle, high, middle, low});

    uint8_t colour[8];
    encodeColourBlock(rgba.data(), 0xFFFF, ColourBlockKind::dxt1, colour);
    EXPECT_LE(colour[0] | colour[1] << 8, colour[2] | colour[3] << 8) << "three-colour order";
    EXPECT_EQ(squaredError(rgba, decode(colour, true)), 0);
    const uint32_t indices = colour[4] | colour[5] << 8 | colour[6] << 16 | uint32_t(colour[7]) << 24;
    for (int i = 0; i < 16; ++i)
        EXPECT_NE(indices >> (2 * i) & 3, 3u) << "pixel " << i << " on the transparent entry";

    const RgbaImage pictures[] = {makePicture(PictureKind::photo, 32, 32, 7),
                                  makePicture(PictureKind::smoke, 32, 32, 7)};
    for (const RgbaImage& picture : pictures) {
        const std::vector<uint8_t> stored = encodeLevel(picture, PixelFormat::dxt5, 1);
        for (size_t at = 0; at < stored.size(); at += 16) {
            const unsigned first = stored[at + 8] | stored[at + 9] << 8;
            const unsigned second = stored[at + 10] | stored[at + 11] << 8;
            const unsigned indices5 = stored[at + 12] | stored[at + 13] | stored[at + 14] | stored[at + 15];
            ASSERT_TRUE(first > second || (first == second && indices5 == 0)) << "block " << at / 16;
        }
    }
    encodeColourBlock(rgba.data(), 0xFFFF, ColourBlockKind::weightedByAlpha, colour);
    EXPECT_GT(colour[0] | colour[1] << 8, colour[2] | colour[3] << 8);
}

// Pixels of alpha below 128 take DXT1's transparent entry, and the opaque
// ones of the same block keep their colours: a block wholly transparent, one
// colour among transparent pixels, two and three colours among them (three
// exactly, as they fit the three-colour mode), and four.
TEST(Bc1Encoder, TransparentPixelsStayTransparent)
{
    const Pixel clear{200, 10, 10, 0}, faint{10, 200, 10, 127}, red{255, 0, 0, 255}, blue{0, 0, 255, 128},
        purple{127, 0, 127, 255};
    const struct {
        const char* name;
        std::vector<Pixel> pixels;
        int mostError; // over the opaque pixels
    } cases[] = {
        {"all transparent", {clear, faint}, 0},
        {"one colour", {clear, red, faint, red}, 0},
        {"two colours", {red, clear, blue}, 0},
        {"three colours", {red, purple, clear, blue, faint}, 0},
        // Four steps of 40 on three entries: the ends on the outer steps and
        // the inner steps 20 from the midpoint (three pixels each, three
        // channels), give or take the 5:6:5 rounding.
        {"four steps", {{10, 20, 30, 255}, {50, 60, 70, 200}, clear, {90, 100, 110, 255}, {130, 140, 150, 130}},
         2 * 3 * 3 * 20 * 20 + 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> rgba = blockOf(c.pixels);
        uint8_t colour[8];
        encodeColourBlock(rgba.data(), 0xFFFF, ColourBlockKind::dxt1, colour);
        const std::vector<uint8_t> decoded = decode(colour, true);
        int error = 0;
        for (int i = 0; i < 16; ++i) {
            const bool opaque = rgba[i * 4 + 3] >= 128;
            ASSERT_EQ(decoded[i * 4 + 3], opaque ? 255 : 0) << "pixel " << i;
            for (int ch = 0; opaque && ch < 3; ++ch)
                error += (decoded[i * 4 + ch] - rgba[i * 4 + ch]) * (decoded[i * 4 + ch] - rgba[i * 4 + ch]);
        }
        EXPECT_LE(error, c.mostError);
    }
}

// The bytes of a block depend on its pixels alone: a picture of one 4 x 4
// tile repeated gives the same bytes for every block, in any order and on
// any number of threads (an encoder keeping state between blocks would not).
TEST(Bc1Encoder, SameBlockSameBytes)
{
    const RgbaImage tileSource = makePhotograph(64, 64, 3);
    for (unsigned tileAt : {0u, 27u, 40u}) {
        RgbaImage picture;
        picture.width = picture.height = 160;
        picture.pixels.resize(160 * 160 * 4);
        for (unsigned y = 0; y < 160; ++y)
            for (unsigned x = 0; x < 160; ++x)
                std::copy_n(&tileSource.pixels[((tileAt + y % 4) * 64 + tileAt + x % 4) * 4], 4,
                            &picture.pixels[(y * 160 + x) * 4]);
        for (PixelFormat format : {PixelFormat::dxt1, PixelFormat::dxt5}) {
            SCOPED_TRACE(std::string(pixelFormatName(format)) + ", tile at " + std::to_string(tileAt));
            const size_t size = blockBytes(format);
            for (unsigned threads : {1u, 4u}) {
                const std::vector<uint8_t> stored = encodeLevel(picture, format, threads);
                for (size_t at = size; at < stored.size(); at += size)
                    ASSERT_TRUE(std::equal(stored.begin(), stored.begin() + size, stored.begin() + at))
                        << "block " << at / size << " on " << threads << " threads";
            }
        }
    }
}
