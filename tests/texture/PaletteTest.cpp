// quantiseLevels: colours that fit come back exactly, in one palette shared
// by every level; more colours are quantised (never refused) within a bound
// on the error; bad requests fail with a message.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "texture/Palette.h"

namespace {

RgbaImage image(unsigned width, unsigned height, uint32_t (*colour)(unsigned x, unsigned y))
{
    RgbaImage out{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            const uint32_t c = colour(x, y);
            uint8_t* p = &out.pixels[(size_t(y) * width + x) * 4];
            p[0] = c >> 24, p[1] = c >> 16, p[2] = c >> 8, p[3] = c;
        }
    return out;
}

// The mean squared error of the levels read through the palette, per
// channel: colour errors weighted by the picture's alpha (the colour of a
// clear pixel is not seen, and the quantiser gives all of them one entry).
double meanSquaredError(const std::vector<RgbaImage>& levels, const PalettedLevels& paletted)
{
    double sum = 0;
    size_t n = 0;
    for (size_t l = 0; l < levels.size(); ++l)
        for (size_t i = 0; i < paletted.indices[l].size(); ++i) {
            const uint8_t* p = &levels[l].pixels[4 * i];
            const uint8_t* q = &paletted.palette[4 * size_t(paletted.indices[l][i])];
            for (unsigned k = 0; k < 4; ++k) {
                const double d = double(p[k]) - q[k];
                sum += d * d * (k == 3 ? 1.0 : p[3] / 255.0);
            }
            n += 4;
        }
    return sum / n;
}

} // namespace

TEST(Palette, ColoursThatFitAreMappedExactlyAcrossLevels)
{
    struct Case {
        unsigned paletteSize;
        uint32_t (*colour)(unsigned, unsigned);
    } cases[] = {
        // 16 colours with translucent and clear ones among them.
        {16, [](unsigned x, unsigned y) { return 0x10203000u * ((x + y) % 16) | ((x + y) % 4) * 85u; }},
        // 256 colours, each once in a 16 x 16 level.
        {256, [](unsigned x, unsigned y) { return (x * 16 + y) << 24 | 0x0080FFu; }},
        // One colour.
        {16, [](unsigned, unsigned) { return 0xFF0000FFu; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.paletteSize));
        std::vector<RgbaImage> levels{image(16, 16, c.colour), image(8, 8, c.colour), image(1, 1, c.colour)};
        const PalettedLevels paletted = quantiseLevels(levels, c.paletteSize);
        ASSERT_EQ(paletted.indices.size(), levels.size());
        EXPECT_LE(paletted.palette.size(), c.paletteSize * 4u);
        EXPECT_EQ(meanSquaredError(levels, paletted), 0.0);
    }
}

// The level below `level`: each pixel the mean of four, as filtering blends.
RgbaImage halved(const RgbaImage& level)
{
    RgbaImage out{level.width / 2, level.height / 2, std::vector<uint8_t>(size_t(level.width) * level.height)};
    for (unsigned y = 0; y < out.height; ++y)
        for (unsigned x = 0; x < out.width; ++x)
            for (unsigned k = 0; k < 4; ++k) {
                const auto at = [&](unsigned dx, unsigned dy) {
                    return level.pixels[((size_t(2 * y + dy) * level.width) + 2 * x + dx) * 4 + k];
                };
                out.pixels[(size_t(y) * out.width + x) * 4 + k] =
                    static_cast<uint8_t>((at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1) + 2) / 4);
            }
    return out;
}

TEST(Palette, FirstLevelThatFitsStaysExactBesideFilteredLevels)
{
    // Level 0 has 4, or all 16, of the palette's colours in 1-pixel
    // checks; the levels filtered from it blend them into many more.
    for (unsigned colours : {4u, 16u}) {
        SCOPED_TRACE(colours);
        static unsigned count;
        count = colours;
        const RgbaImage first = image(32, 32, [](unsigned x, unsigned y) {
            const unsigned k = (x + y * 3) % count;
            return (k * 16) << 24 | (255 - k * 16) << 16 | (k * 7) << 8 | (k % 2 ? 128u : 255u);
        });
        const std::vector<RgbaImage> levels{first, halved(first), halved(halved(first))};
        const PalettedLevels paletted = quantiseLevels(levels, 16);
        ASSERT_EQ(paletted.indices.size(), levels.size());
        ASSERT_LE(paletted.palette.size(), 16u * 4);
        EXPECT_EQ(meanSquaredError({levels[0]}, {paletted.palette, {paletted.indices[0]}}), 0.0);
        // The smaller levels take the nearest of what is there: with free
        // entries, their own quantised colours.
        const double bound = colours == 4 ? 20.0 : 2000.0;
        EXPECT_LT(meanSquaredError({levels[1]}, {paletted.palette, {paletted.indices[1]}}), bound);
    }
}

TEST(Palette, MoreColoursAreQuantisedToThePaletteSize)
{
    // A smooth gradient with a cut-out: far more than 256 colours.
    auto colour = [](unsigned x, unsigned y) {
        return (x * 4) << 24 | (y * 4) << 16 | ((x + y) * 2) << 8 | ((x / 8 + y / 8) % 3 == 0 ? 0u : 255u);
    };
    std::vector<RgbaImage> levels{image(64, 64, colour), image(32, 32, colour)};
    for (unsigned size : {16u, 256u}) {
        SCOPED_TRACE(size);
        const PalettedLevels paletted = quantiseLevels(levels, size);
        ASSERT_EQ(paletted.indices.size(), 2u);
        EXPECT_EQ(paletted.indices[0].size(), 64u * 64u);
        EXPECT_EQ(paletted.indices[1].size(), 32u * 32u);
        ASSERT_LE(paletted.palette.size(), size * 4);
        for (const auto& level : paletted.indices)
            for (uint8_t index : level)
                ASSERT_LT(index * 4u, paletted.palette.size());
        // PSNR over RGBA: 256 colours keep a gradient above 35 dB, 16 above 24.
        const double psnr = 10 * std::log10(255.0 * 255.0 / meanSquaredError(levels, paletted));
        EXPECT_GT(psnr, size == 256 ? 35.0 : 24.0);
    }
}

TEST(Palette, BadRequestsFail)
{
    const std::vector<RgbaImage> one{image(2, 2, [](unsigned, unsigned) { return 0xFFFFFFFFu; })};
    EXPECT_THROW(quantiseLevels(one, 1), RsString);
    EXPECT_THROW(quantiseLevels(one, 257), RsString);
    EXPECT_THROW(quantiseLevels({}, 16), RsString);
    EXPECT_THROW(quantiseLevels({RgbaImage{}}, 16), RsString);
    EXPECT_THROW(quantiseLevels({RgbaImage{4, 4, std::vector<uint8_t>(10)}}, 16), RsString);
}
