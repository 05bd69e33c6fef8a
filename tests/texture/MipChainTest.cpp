// Level chains: how many levels a size gets, their sides, filtering in
// linear light without colour bleeding from transparent pixels, and alpha
// coverage kept on cut-out pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/RsString.h"
#include "texture/MipChain.h"
#include "tests/support/TestPictures.h"

using namespace korvel_test;

namespace {

double coverage(const RgbaImage& image)
{
    size_t covered = 0;
    for (size_t i = 3; i < image.pixels.size(); i += 4)
        covered += image.pixels[i] >= 128;
    return double(covered) / (image.pixels.size() / 4);
}

RgbaImage filled(unsigned width, unsigned height, std::initializer_list<uint8_t> rgba)
{
    RgbaImage image;
    image.width = width;
    image.height = height;
    for (unsigned i = 0; i < width * height; ++i)
        image.pixels.insert(image.pixels.end(), rgba);
    return image;
}

} // namespace

TEST(MipChain, FullChainLength)
{
    const struct {
        unsigned width, height, levels;
    } cases[] = {{1, 1, 1}, {2, 1, 2}, {1, 2, 2}, {4, 4, 3}, {256, 256, 9}, {256, 16, 9}, {300, 5, 9}, {16384, 1, 15},
                 {0, 4, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(fullChainLength(c.width, c.height), c.levels) << c.width << " x " << c.height;
}

TEST(MipChain, LevelSidesHalveFromLevelZero)
{
    const RgbaImage picture = makePicture(PictureKind::photo, 37, 10, 1);
    const std::vector<RgbaImage> chain = buildMipChain(picture, fullChainLength(37, 10));
    ASSERT_EQ(chain.size(), 6u);
    EXPECT_EQ(chain[0].pixels, picture.pixels);
    const unsigned widths[] = {37, 18, 9, 4, 2, 1}, heights[] = {10, 5, 2, 1, 1, 1};
    for (unsigned i = 0; i < chain.size(); ++i) {
        EXPECT_EQ(chain[i].width, widths[i]) << "level " << i;
        EXPECT_EQ(chain[i].height, heights[i]) << "level " << i;
        EXPECT_EQ(chain[i].pixels.size(), size_t(widths[i]) * heights[i] * 4);
    }
    EXPECT_EQ(buildMipChain(picture, 2).size(), 2u);
}

TEST(MipChain, RefusesEmptyPicturesAndTooManyLevels)
{
    const RgbaImage picture = makePicture(PictureKind::photo, 8, 4, 1);
    EXPECT_THROW(buildMipChain(picture, 0), RsString);
    EXPECT_THROW(buildMipChain(picture, 5), RsString);
    EXPECT_THROW(buildMipChain(RgbaImage(), 1), RsString);
}

// One-pixel black and white stripes average to half the light, which sRGB
// stores as about 188, not 128.
TEST(MipChain, FiltersInLinearLight)
{
    RgbaImage stripes = filled(32, 4, {0, 0, 0, 255});
    for (size_t i = 0; i < stripes.pixels.size(); i += 8)
        stripes.pixels[i] = stripes.pixels[i + 1] = stripes.pixels[i + 2] = 255;
    const RgbaImage level1 = buildMipChain(stripes, 2)[1];
    // Away from the sides, where the filter reaches past the picture.
    for (unsigned x = 3; x < 13; ++x)
        ASSERT_NEAR(level1.pixels[x * 4], 188, 2) << "pixel " << x;
}

// Red wires over green holes of alpha 0 in the top quarter, the rest
// wholly transparent blue. The holes' green does not tint the smaller
// levels' visible pixels, and where the filter sees only transparent pixels
// they keep their own blue.
TEST(MipChain, TransparentColourDoesNotBleed)
{
    RgbaImage picture = filled(32, 64, {0, 0, 255, 0});
    for (unsigned y = 0; y < 16; ++y)
        for (unsigned x = 0; x < 32; ++x) {
            uint8_t* p = &picture.pixels[(y * 32 + x) * 4];
            p[0] = x % 4 == 0 ? 255 : 0;
            p[1] = x % 4 == 0 ? 0 : 255;
            p[2] = 0;
            p[3] = x % 4 == 0 ? 255 : 0;
        }
    const std::vector<RgbaImage> chain = buildMipChain(picture, 4);
    for (unsigned level = 1; level < chain.size(); ++level) {
        const RgbaImage& image = chain[level];
        const unsigned scale = 1u << level;
        for (unsigned y = 0; y < image.height; ++y)
            for (unsigned x = 0; x < image.width; ++x) {
                SCOPED_TRACE("level " + std::to_string(level) + " pixel " + std::to_string(x) + ", " +
                             std::to_string(y));
                const uint8_t* p = &image.pixels[(y * image.width + x) * 4];
                if (p[3] >= 8 && (y + 2) * scale <= 16) {
                    ASSERT_LE(p[1], 8);
                }
                if (y >= 2 && (y - 2) * scale >= 16) {
                    ASSERT_EQ(p[3], 0);
                    ASSERT_GE(p[2], 250);
                }
            }
    }
}

// A fence: filtered plainly, its thin wires would fall under the alpha test
// in the distance; every level keeps level 0's share of pixels at alpha 128
// or more, with one-bit alpha (DXT1) as well.
TEST(MipChain, CutOutKeepsCoverage)
{
    const RgbaImage fence = makePicture(PictureKind::fence, 128, 64, 2);
    ASSERT_TRUE(isCutOut(fence));
    const double share = coverage(fence);
    for (bool oneBit : {false, true}) {
        const std::vector<RgbaImage> chain = buildMipChain(fence, fullChainLength(128, 64), oneBit);
        for (unsigned level = 1; level < chain.size(); ++level) {
            SCOPED_TRACE("level " + std::to_string(level) + (oneBit ? ", one-bit alpha" : ""));
            const double pixels = double(chain[level].width) * chain[level].height;
            EXPECT_NEAR(coverage(chain[level]) * pixels, std::round(share * pixels), 0.5);
            for (size_t i = 3; oneBit && i < chain[level].pixels.size(); i += 4)
                ASSERT_TRUE(chain[level].pixels[i] == 0 || chain[level].pixels[i] == 255);
        }
    }
}

// A level whose coverage is already level 0's keeps its alpha: an opaque
// picture with a translucent stripe (cut-out by the rule) is filtered only.
TEST(MipChain, CoverageAlreadyKeptLeavesAlpha)
{
    RgbaImage picture = filled(32, 32, {80, 90, 100, 255});
    for (unsigned y = 0; y < 32; ++y)
        for (unsigned x = 0; x < 6; ++x)
            picture.pixels[(y * 32 + x) * 4 + 3] = 200;
    ASSERT_TRUE(isCutOut(picture));
    const RgbaImage level1 = buildMipChain(picture, 2)[1];
    EXPECT_NEAR(level1.pixels[(8 * 16 + 1) * 4 + 3], 200, 2);
    EXPECT_EQ(level1.pixels[(8 * 16 + 12) * 4 + 3], 255);
}

// Alpha that is not cut-out (smoke) is filtered as it is, and opaque
// pictures stay opaque on every level.
TEST(MipChain, OtherAlphaFilteredAsItIs)
{
    const std::vector<RgbaImage> opaque = buildMipChain(makePicture(PictureKind::photo, 64, 32, 3), 7);
    for (const RgbaImage& level : opaque)
        for (size_t i = 3; i < level.pixels.size(); i += 4)
            ASSERT_EQ(level.pixels[i], 255);

    const RgbaImage smoke = makePicture(PictureKind::smoke, 64, 64, 3);
    ASSERT_FALSE(isCutOut(smoke));
    const RgbaImage level1 = buildMipChain(smoke, 2)[1];
    double sum0 = 0, sum1 = 0;
    for (size_t i = 3; i < smoke.pixels.size(); i += 4)
        sum0 += smoke.pixels[i];
    for (size_t i = 3; i < level1.pixels.size(); i += 4)
        sum1 += level1.pixels[i];
    EXPECT_NEAR(sum1 * 4 / sum0, 1.0, 0.01); // mean alpha unchanged
}

// Cut-out: at least four pixels in five within 16 of 0 or 255.
TEST(MipChain, CutOutRule)
{
    const struct {
        std::vector<uint8_t> alphas;
        bool cutOut;
    } cases[] = {
        {{255, 255, 255, 255, 255}, true}, {{0, 16, 239, 255, 128}, true}, {{0, 17, 239, 255, 128}, false},
        {{0, 16, 238, 255, 128}, false},   {{100, 0, 0, 0, 0, 0, 0, 0, 0, 200}, true},
    };
    for (const auto& c : cases) {
        RgbaImage image;
        image.width = static_cast<unsigned>(c.alphas.size());
        image.height = 1;
        for (uint8_t a : c.alphas)
            image.pixels.insert(image.pixels.end(), {9, 9, 9, a});
        EXPECT_EQ(isCutOut(image), c.cutOut) << testing::PrintToString(c.alphas);
    }
}
