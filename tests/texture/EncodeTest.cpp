// Encoding pictures into DXT blocks and 32-bit pixels, checked through the
// project's decoder: quality per kind of picture, never worse than
// libsquish's own fit, DXT1's one-bit alpha, and the same bytes whatever the
// number of threads.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <squish.h>

#include "core/RsString.h"
#include "texture/Encode.h"
#include "tests/support/TestPictures.h"

using namespace korvel_test;

namespace {

RgbaImage roundTrip(const RgbaImage& picture, PixelFormat format)
{
    const std::vector<uint8_t> stored = encodeLevel(picture, format);
    EXPECT_EQ(stored.size(), levelBytes(format, picture.width, picture.height));
    return decodePixels(format, picture.width, picture.height, stored.data(), static_cast<unsigned>(stored.size()),
                        "test");
}

// Colour PSNR with each pixel's error weighted by its alpha: the colour of
// a transparent pixel is not seen.
double colourPsnr(const RgbaImage& picture, const RgbaImage& decoded)
{
    double error = 0, weight = 0;
    for (size_t i = 0; i < picture.pixels.size(); i += 4) {
        const double w = picture.pixels[i + 3] / 255.0;
        for (int c = 0; c < 3; ++c) {
            const double d = double(picture.pixels[i + c]) - decoded.pixels[i + c];
            error += w * d * d;
        }
        weight += 3 * w;
    }
    return error == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * weight / error);
}

} // namespace

// Each kind of picture through each DXT format, at a size whose last blocks
// are partly outside it: the colour stays within the encoder's tolerance.
TEST(Encode, DxtRoundTripsWithinTolerance)
{
    struct Case {
        PictureKind kind;
        PixelFormat format;
        double minimumPsnr;
    };
    const Case cases[] = {
        {PictureKind::photo, PixelFormat::dxt1, 33},    {PictureKind::flatArt, PixelFormat::dxt1, 33},
        {PictureKind::gradient, PixelFormat::dxt1, 42}, {PictureKind::fence, PixelFormat::dxt1, 33},
        {PictureKind::photo, PixelFormat::dxt3, 33},    {PictureKind::smoke, PixelFormat::dxt3, 38},
        {PictureKind::photo, PixelFormat::dxt5, 33},    {PictureKind::smoke, PixelFormat::dxt5, 38},
        {PictureKind::fence, PixelFormat::dxt5, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(pictureKindName(c.kind)) + " as " + pixelFormatName(c.format));
        const RgbaImage picture = makePicture(c.kind, 70, 45, 3);
        const RgbaImage decoded = roundTrip(picture, c.format);
        EXPECT_GE(colourPsnr(picture, decoded), c.minimumPsnr);
        for (size_t i = 3; i < picture.pixels.size(); i += 4) {
            const int expected = c.format == PixelFormat::dxt1 ? (picture.pixels[i] >= 128 ? 255 : 0)
                                                               : picture.pixels[i];
            // DXT3 keeps 4 bits of alpha; DXT5 interpolates between two.
            ASSERT_NEAR(decoded.pixels[i], expected, c.format == PixelFormat::dxt3 ? 8 : 12) << "pixel " << i / 4;
        }
    }
}

// The refinement keeps a change only where the block's error falls: no
// block's colour (nor DXT5 alpha) comes out worse than libsquish's own fit.
TEST(Encode, NoBlockWorseThanLibsquish)
{
    for (PixelFormat format : {PixelFormat::dxt1, PixelFormat::dxt5}) {
        SCOPED_TRACE(pixelFormatName(format));
        const RgbaImage picture = makePicture(format == PixelFormat::dxt1 ? PictureKind::photo : PictureKind::smoke,
                                              64, 64, 5);
        const std::vector<uint8_t> stored = encodeLevel(picture, format);
        const int flags = (format == PixelFormat::dxt1 ? squish::kDxt1 : squish::kDxt5 | squish::kWeightColourByAlpha) |
                          squish::kColourIterativeClusterFit;
        const unsigned blockSize = blockBytes(format);
        double oursTotal[2] = {}, squishTotal[2] = {}; // colour, alpha
        for (unsigned by = 0; by < 16; ++by)
            for (unsigned bx = 0; bx < 16; ++bx) {
                uint8_t rgba[64], squishBlock[16], ours[64], theirs[64];
                for (unsigned y = 0; y < 4; ++y)
                    std::copy_n(picture.pixels.data() + ((by * 4 + y) * 64 + bx * 4) * 4, 16, rgba + y * 16);
                squish::Compress(rgba, squishBlock, flags);
                squish::Decompress(ours, stored.data() + (by * 16 + bx) * blockSize, flags);
                squish::Decompress(theirs, squishBlock, flags);
                double oursError[2] = {}, squishError[2] = {};
                for (unsigned i = 0; i < 64; ++i) {
                    const bool alpha = i % 4 == 3;
                    const double w = alpha || format == PixelFormat::dxt1 ? 1 : rgba[i | 3] + 1;
                    oursError[alpha] += w * (ours[i] - rgba[i]) * (ours[i] - rgba[i]);
                    squishError[alpha] += w * (theirs[i] - rgba[i]) * (theirs[i] - rgba[i]);
                }
                for (int part = 0; part < 2; ++part) {
                    ASSERT_LE(oursError[part], squishError[part]) << (part ? "alpha" : "colour") << " of block "
                                                                  << bx << ", " << by;
                    oursTotal[part] += oursError[part];
                    squishTotal[part] += squishError[part];
                }
            }
        EXPECT_LT(oursTotal[0], squishTotal[0]);
        if (format == PixelFormat::dxt5) {
            EXPECT_LT(oursTotal[1], squishTotal[1]);
        }
    }
}

// 32-bit pixels are the picture reordered: A8R8G8B8 exactly, X8R8G8B8 with
// alpha 255.
TEST(Encode, ThirtyTwoBitPixelsAreThePicture)
{
    const RgbaImage picture = makePicture(PictureKind::smoke, 5, 3, 1);
    const std::vector<uint8_t> argb = encodeLevel(picture, PixelFormat::a8r8g8b8);
    const std::vector<uint8_t> xrgb = encodeLevel(picture, PixelFormat::x8r8g8b8);
    ASSERT_EQ(argb.size(), 5u * 3 * 4);
    for (size_t i = 0; i < picture.pixels.size(); i += 4) {
        const uint8_t* p = &picture.pixels[i];
        EXPECT_EQ(std::vector<uint8_t>(argb.begin() + i, argb.begin() + i + 4),
                  (std::vector<uint8_t>{p[2], p[1], p[0], p[3]}));
        EXPECT_EQ(std::vector<uint8_t>(xrgb.begin() + i, xrgb.begin() + i + 4),
                  (std::vector<uint8_t>{p[2], p[1], p[0], 255}));
    }
}

// The smallest levels of a chain fill only part of their block: the pixels
// outside are left out of the fit, so those inside come out close.
TEST(Encode, LevelsSmallerThanABlock)
{
    for (PixelFormat format : {PixelFormat::dxt1, PixelFormat::dxt3, PixelFormat::dxt5})
        for (unsigned side : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::string(pixelFormatName(format)) + ", side " + std::to_string(side));
            RgbaImage picture = makePicture(PictureKind::flatArt, side, side + 1, 1);
            for (unsigned i = 0; i < side * (side + 1); ++i) { // two colours far apart: the end points
                static const uint8_t colours[2][3] = {{250, 10, 10}, {30, 240, 200}};
                std::copy_n(colours[i % 2], 3, &picture.pixels[i * 4]);
            }
            const RgbaImage decoded = roundTrip(picture, format);
            for (size_t i = 0; i < picture.pixels.size(); ++i)
                ASSERT_NEAR(decoded.pixels[i], picture.pixels[i], 4) << "byte " << i; // 5:6:5 rounding
        }
}

// Opaque pictures stay opaque in DXT1, also where a block is of one colour
// (both end points equal, read as three-colour) or uses the three-colour
// mode, whose fourth entry is transparent black.
TEST(Encode, OpaqueStaysOpaque)
{
    for (PictureKind kind : {PictureKind::flatArt, PictureKind::photo, PictureKind::gradient}) {
        SCOPED_TRACE(pictureKindName(kind));
        const RgbaImage decoded = roundTrip(makePicture(kind, 48, 48, 2), PixelFormat::dxt1);
        for (size_t i = 3; i < decoded.pixels.size(); i += 4)
            ASSERT_EQ(decoded.pixels[i], 255) << "pixel " << i / 4;
    }
}

// DXT1's one-bit alpha: alpha below 128 is transparent, 128 and above
// opaque, in blocks that mix both and in blocks wholly transparent.
TEST(Encode, Dxt1OneBitAlpha)
{
    RgbaImage picture = makePicture(PictureKind::photo, 8, 4, 4);
    const uint8_t alphas[4] = {0, 127, 128, 255};
    for (unsigned x = 0; x < 8; ++x)
        for (unsigned y = 0; y < 4; ++y)
            picture.pixels[(y * 8 + x) * 4 + 3] = x < 4 ? 0 : alphas[(x + y) % 4];
    const RgbaImage decoded = roundTrip(picture, PixelFormat::dxt1);
    for (size_t i = 0; i < picture.pixels.size(); i += 4) {
        SCOPED_TRACE("pixel " + std::to_string(i / 4));
        const bool opaque = picture.pixels[i + 3] >= 128;
        EXPECT_EQ(decoded.pixels[i + 3], opaque ? 255 : 0);
        for (int c = 0; opaque && c < 3; ++c)
            EXPECT_NEAR(decoded.pixels[i + c], picture.pixels[i + c], 24);
    }
}

// Rows of blocks go to threads in any order; the bytes are the same for one
// thread, a few, or more threads than rows (of a picture large enough to be
// shared out at all).
TEST(Encode, SameBytesOnAnyNumberOfThreads)
{
    const RgbaImage picture = makePicture(PictureKind::photo, 164, 130, 6);
    for (PixelFormat format : {PixelFormat::dxt1, PixelFormat::dxt5}) {
        const std::vector<uint8_t> one = encodeLevel(picture, format, 1);
        EXPECT_EQ(encodeLevel(picture, format, 3), one);
        EXPECT_EQ(encodeLevel(picture, format, 64), one);
    }
}

TEST(Encode, RefusesPicturesWithoutPixelsOrWithTooFewBytes)
{
    RgbaImage empty;
    EXPECT_THROW(encodeLevel(empty, PixelFormat::dxt1), RsString);
    RgbaImage short_ = makePicture(PictureKind::photo, 4, 4, 1);
    short_.pixels.pop_back();
    EXPECT_THROW(encodeLevel(short_, PixelFormat::dxt5), RsString);
    EXPECT_THROW(encodeLevel(short_, PixelFormat::a8r8g8b8), RsString);
}

TEST(Encode, PartialAlpha)
{
    const struct {
        std::vector<uint8_t> alphas;
        bool partial;
    } cases[] = {{{255, 255}, false}, {{0, 255, 0}, false}, {{0, 1}, true}, {{254, 255}, true}, {{128}, true}};
    for (const auto& c : cases) {
        RgbaImage image;
        image.width = static_cast<unsigned>(c.alphas.size());
        image.height = 1;
        for (uint8_t a : c.alphas)
            image.pixels.insert(image.pixels.end(), {9, 9, 9, a});
        EXPECT_EQ(hasPartialAlpha(image), c.partial) << testing::PrintToString(c.alphas);
    }
}
