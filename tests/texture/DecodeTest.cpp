// Decoding levels to RGBA: the DXT rounding the project uses, as a table of
// single blocks with the pixels they must give, and the size checks.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "texture/Decode.h"

namespace {

using Pixel = std::array<uint8_t, 4>; // red, green, blue, alpha

class Texture : public RsTexture {
public:
    Texture(const char* textureName, uint16_t w, uint16_t h)
    {
        name = textureName;
        width = w;
        height = h;
    }
};

Pixel pixelAt(const RgbaImage& image, unsigned x, unsigned y)
{
    const uint8_t* p = image.pixels.data() + (size_t(y) * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// A DXT1 colour block whose row 0 uses indices 0, 1, 2, 3 and whose other
// rows use index 0.
std::vector<uint8_t> colourBlock(uint16_t c0, uint16_t c1)
{
    return {static_cast<uint8_t>(c0), static_cast<uint8_t>(c0 >> 8), static_cast<uint8_t>(c1),
            static_cast<uint8_t>(c1 >> 8), 0xE4, 0, 0, 0};
}

} // namespace

TEST(Decode, Dxt1ColourRounding)
{
    struct Case {
        const char* what;
        uint16_t c0, c1;
        Pixel expected[4]; // the pixels of indices 0..3
    } cases[] = {
        // Four colours: thirds rounded down.
        {"red to blue", 0xF800, 0x001F, {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}}},
        // 5:6:5 widened by repeating the top bits: 16 -> 132, 32 -> 130.
        {"grey to black", 0x8410, 0x0000, {{132, 130, 132, 255}, {0, 0, 0, 255}, {88, 86, 88, 255}, {44, 43, 44, 255}}},
        // First colour not above the second: three colours, the middle one
        // halved and rounded down, and transparent black.
        {"three colours", 0x001F, 0xF800, {{0, 0, 255, 255}, {255, 0, 0, 255}, {127, 0, 127, 255}, {0, 0, 0, 0}}},
        {"equal colours", 0x07E0, 0x07E0, {{0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}, {0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> block = colourBlock(c.c0, c.c1);
        RgbaImage image = decodePixels(PixelFormat::dxt1, 4, 4, block.data(), 8, "t");
        for (unsigned x = 0; x < 4; ++x)
            EXPECT_EQ(pixelAt(image, x, 0), c.expected[x]) << "index " << x;
        EXPECT_EQ(pixelAt(image, 3, 3), c.expected[0]);
    }
}

TEST(Decode, AlphaBlocks)
{
    // DXT3 and DXT5 colour blocks always have four colours, even when the
    // first is not above the second.
    std::vector<uint8_t> colours = colourBlock(0x001F, 0xF800);
    // DXT3: 4-bit alpha widened by repetition; row 0 holds 0, 1, 8, 15.
    std::vector<uint8_t> dxt3 = {0x10, 0xF8, 0, 0, 0, 0, 0, 0};
    dxt3.insert(dxt3.end(), colours.begin(), colours.end());
    RgbaImage image = decodePixels(PixelFormat::dxt3, 4, 4, dxt3.data(), 16, "t");
    EXPECT_EQ(pixelAt(image, 0, 0), (Pixel{0, 0, 255, 0}));
    EXPECT_EQ(pixelAt(image, 1, 0), (Pixel{255, 0, 0, 17}));
    EXPECT_EQ(pixelAt(image, 2, 0), (Pixel{85, 0, 170, 136}));
    EXPECT_EQ(pixelAt(image, 3, 0), (Pixel{170, 0, 85, 255}));

    // DXT5: eight alpha values from 255 down to 0 in sevenths, rounded down;
    // pixels 0..3 of row 0 use alpha indices 2, 7, 0, 1.
    struct Case {
        uint8_t a0, a1;
        uint8_t expected[4];
    } cases[] = {
        {255, 0, {218, 36, 255, 0}},
        // a0 not above a1: six values in fifths, then 0 and 255.
        {0, 255, {51, 255, 0, 255}},
        {100, 200, {120, 255, 100, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a0) + " " + std::to_string(c.a1));
        // Indices 2, 7, 0, 1 in 3-bit fields, lowest first: 010 111 000 001.
        std::vector<uint8_t> dxt5 = {c.a0, c.a1, 0x3A, 0x02, 0, 0, 0, 0};
        dxt5.insert(dxt5.end(), colours.begin(), colours.end());
        image = decodePixels(PixelFormat::dxt5, 4, 4, dxt5.data(), 16, "t");
        for (unsigned x = 0; x < 4; ++x)
            EXPECT_EQ(pixelAt(image, x, 0)[3], c.expected[x]) << "pixel " << x;
    }
}

TEST(Decode, LevelsAndSizes)
{
    Texture texture("wall", 8, 2); // 32-bit pixels without alpha
    // Level 1 is 4 x 1: blue, green, red, alpha in, red first out; X8R8G8B8
    // comes out opaque.
    std::vector<uint8_t> level1 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    RgbaImage image = decodeLevel(texture, 1, level1.data(), 16);
    EXPECT_EQ(image.width, 4u);
    EXPECT_EQ(image.height, 1u);
    EXPECT_EQ(pixelAt(image, 1, 0), (Pixel{7, 6, 5, 255}));
    texture.hasAlpha = 1;
    EXPECT_EQ(pixelAt(decodeLevel(texture, 1, level1.data(), 16), 1, 0), (Pixel{7, 6, 5, 8}));
    // Level 3 of 8 x 2 is 1 x 1.
    EXPECT_EQ(decodeLevel(texture, 3, level1.data(), 4).width, 1u);

    struct Failure {
        uint8_t dxtVersion;
        uint16_t width;
        unsigned level, size;
        const char* message;
    } failures[] = {
        {0, 8, 1, 15, "texture wall: level 1 holds 15 bytes, fewer than its size and format need"},
        {1, 8, 0, 15, "texture wall: level 0 holds 15 bytes, fewer than its size and format need"},
        {6, 8, 0, 64, "texture wall has the unknown DXT version 6"},
        {0, 0, 0, 64, "texture wall has no pixels"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.message);
        texture.dxtVersion = f.dxtVersion;
        texture.width = f.width;
        std::vector<uint8_t> bytes(64);
        try {
            decodeLevel(texture, f.level, bytes.data(), f.size);
            ADD_FAILURE() << "decoded";
        } catch (const RsString& failure) {
            EXPECT_STREQ(failure.c_str(), f.message);
        }
    }
}
