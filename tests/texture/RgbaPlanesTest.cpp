// The scaled window of a picture a texture viewer draws: enlarged pixels
// repeat, shrunk ones average their box with colour weighted by alpha, each
// view of the channels, and pixels beyond the picture transparent.
#include <gtest/gtest.h>

#include <vector>

#include "texture/RgbaPlanes.h"

namespace {

// 2 × 2: red opaque, green opaque, blue half transparent, white transparent.
RgbaImage quad()
{
    return {2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 128, 255, 255, 255, 0}};
}

struct Planes {
    std::vector<uint8_t> rgb, alpha;
};

Planes view(const RgbaImage& image, double scale, long left, long top, unsigned width, unsigned height,
            RgbaChannels channels)
{
    Planes planes{std::vector<uint8_t>(size_t(width) * height * 3, 7), std::vector<uint8_t>(size_t(width) * height, 7)};
    scaledRgbaPlanes(image, scale, left, top, width, height, channels, planes.rgb.data(), planes.alpha.data());
    return planes;
}

TEST(RgbaPlanesTest, EnlargedPixelsAreSquaresOfTheNearestPixel)
{
    // Three times the size, a window starting inside the first pixel.
    const Planes planes = view(quad(), 3, 2, 0, 3, 1, RgbaChannels::rgba);
    EXPECT_EQ(planes.rgb, (std::vector<uint8_t>{255, 0, 0, 0, 255, 0, 0, 255, 0}));
    EXPECT_EQ(planes.alpha, (std::vector<uint8_t>{255, 255, 255}));
}

TEST(RgbaPlanesTest, ShrunkPixelsAverageTheirBoxByChannelView)
{
    struct Case {
        RgbaChannels channels;
        std::vector<uint8_t> rgb;
        uint8_t alpha;
    };
    // Alpha sums to 638 over 4 pixels; the transparent white adds nothing to
    // the colour seen with alpha.
    const Case cases[] = {
        {RgbaChannels::rgba, {102, 102, 51}, 160},
        {RgbaChannels::rgb, {128, 128, 128}, 255},
        {RgbaChannels::alpha, {160, 160, 160}, 255},
        {RgbaChannels::visibleRgb, {85, 85, 85}, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.channels));
        const Planes planes = view(quad(), 0.5, 0, 0, 1, 1, c.channels);
        EXPECT_EQ(planes.rgb, c.rgb);
        EXPECT_EQ(planes.alpha, std::vector<uint8_t>{c.alpha});
    }
}

TEST(RgbaPlanesTest, ChannelViewsOfOnePixel)
{
    struct Case {
        RgbaChannels channels;
        std::vector<uint8_t> rgb;
        std::vector<uint8_t> alpha;
    };
    // The half transparent blue and the transparent white, side by side.
    const Case cases[] = {
        {RgbaChannels::rgba, {0, 0, 255, 255, 255, 255}, {128, 0}},
        {RgbaChannels::rgb, {0, 0, 255, 255, 255, 255}, {255, 255}},
        {RgbaChannels::alpha, {128, 128, 128, 0, 0, 0}, {255, 255}},
        // Any alpha above 0 shows at full strength; none shows nothing.
        {RgbaChannels::visibleRgb, {0, 0, 255, 0, 0, 0}, {255, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.channels));
        const Planes planes = view(quad(), 1, 0, 1, 2, 1, c.channels);
        EXPECT_EQ(planes.rgb, c.rgb);
        EXPECT_EQ(planes.alpha, c.alpha);
    }
}

TEST(RgbaPlanesTest, PixelsBeyondThePictureAreTransparent)
{
    // A window reaching one pixel past each side of the 2 × 2 picture at 1:1.
    const Planes planes = view(quad(), 1, -1, -1, 4, 4, RgbaChannels::rgb);
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 0, 0, 0};
    EXPECT_EQ(planes.alpha, expected);
    EXPECT_EQ(planes.rgb[3 * 5 + 0], 255); // red at (1, 1)
    EXPECT_EQ(planes.rgb[0], 0);
}

} // namespace
