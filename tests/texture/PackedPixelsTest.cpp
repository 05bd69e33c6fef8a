// The 16-bit and luminance pixels of texture natives both ways, and the
// premultiplied DXT2/DXT4 colour: a table of texels and the pixels they
// give, every stored value back through the encoder, row padding, and the
// size checks.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/RsString.h"
#include "texture/Encode.h"

namespace {

using Pixel = std::array<uint8_t, 4>; // red, green, blue, alpha

Pixel pixelAt(const RgbaImage& image, unsigned x, unsigned y)
{
    const uint8_t* p = image.pixels.data() + (size_t(y) * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

RgbaImage onePixel(Pixel p)
{
    RgbaImage image;
    image.width = image.height = 1;
    image.pixels.assign(p.begin(), p.end());
    return image;
}

constexpr PixelFormat sixteenBit[] = {PixelFormat::r5g6b5, PixelFormat::a1r5g5b5, PixelFormat::x1r5g5b5,
                                      PixelFormat::a4r4g4b4, PixelFormat::a8l8};

} // namespace

TEST(PackedPixels, TexelsDecode)
{
    struct Case {
        PixelFormat format;
        uint16_t texel; // little-endian in the level; L8 takes the low byte
        Pixel expected;
    } cases[] = {
        {PixelFormat::r5g6b5, 0xF800, {255, 0, 0, 255}},
        {PixelFormat::r5g6b5, 0x07E0, {0, 255, 0, 255}},
        {PixelFormat::r5g6b5, 0x8410, {132, 130, 132, 255}}, // top bits repeated
        {PixelFormat::a1r5g5b5, 0x7C00, {255, 0, 0, 0}},     // alpha bit clear
        {PixelFormat::a1r5g5b5, 0x801F, {0, 0, 255, 255}},
        {PixelFormat::x1r5g5b5, 0x03E0, {0, 255, 0, 255}}, // bit 15 unused: opaque
        {PixelFormat::a4r4g4b4, 0x8F00, {255, 0, 0, 136}},
        {PixelFormat::a4r4g4b4, 0x0123, {17, 34, 51, 0}},
        {PixelFormat::l8, 0x0080, {128, 128, 128, 255}},
        {PixelFormat::a8l8, 0x40C0, {192, 192, 192, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(pixelFormatName(c.format)) + " " + std::to_string(c.texel));
        const uint8_t level[4] = {static_cast<uint8_t>(c.texel), static_cast<uint8_t>(c.texel >> 8), 0, 0};
        EXPECT_EQ(pixelAt(decodePixels(c.format, 1, 1, level, 4, "t"), 0, 0), c.expected);
    }
}

// Every stored value decodes to a pixel the encoder takes back to the same
// value: narrowing rounds to nearest, the inverse of widening by repetition.
TEST(PackedPixels, EveryValueRoundTrips)
{
    for (PixelFormat format : sixteenBit) {
        SCOPED_TRACE(pixelFormatName(format));
        // One row of all 65536 values, 256 pixels a row.
        std::vector<uint8_t> stored(65536 * 2);
        for (unsigned v = 0; v < 65536; ++v) {
            stored[v * 2] = static_cast<uint8_t>(v);
            stored[v * 2 + 1] = static_cast<uint8_t>(v >> 8);
        }
        const RgbaImage decoded = decodePixels(format, 256, 256, stored.data(), unsigned(stored.size()), "t");
        const std::vector<uint8_t> again = encodeLevel(decoded, format);
        ASSERT_EQ(again.size(), stored.size());
        for (unsigned v = 0; v < 65536; ++v) {
            unsigned expected = v;
            if (format == PixelFormat::x1r5g5b5)
                expected |= 0x8000; // written as set
            ASSERT_EQ(unsigned(again[v * 2] | again[v * 2 + 1] << 8), expected) << "value " << v;
        }
    }
    std::vector<uint8_t> grey(256);
    for (unsigned v = 0; v < 256; ++v)
        grey[v] = static_cast<uint8_t>(v);
    EXPECT_EQ(encodeLevel(decodePixels(PixelFormat::l8, 256, 1, grey.data(), 256, "t"), PixelFormat::l8), grey);
}

TEST(PackedPixels, EncodingRoundsAndTakesLuminance)
{
    struct Case {
        PixelFormat format;
        Pixel in;
        uint16_t texel;
    } cases[] = {
        {PixelFormat::r5g6b5, {4, 2, 3, 255}, 0x0000},      // below half a step
        {PixelFormat::r5g6b5, {5, 3, 4, 255}, 0x0820},      // half a step and more round up
        {PixelFormat::a1r5g5b5, {255, 255, 255, 127}, 0x7FFF}, // alpha below half: clear
        {PixelFormat::a1r5g5b5, {255, 255, 255, 128}, 0xFFFF},
        {PixelFormat::a4r4g4b4, {8, 9, 255, 25}, 0x101F},
        {PixelFormat::l8, {255, 0, 0, 0}, 77}, // BT.601: red weighs 0.299
        {PixelFormat::l8, {0, 255, 0, 0}, 149}, // 150/256 of 255
        {PixelFormat::l8, {0, 0, 255, 0}, 29},
        {PixelFormat::a8l8, {200, 200, 200, 7}, 0x07C8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(pixelFormatName(c.format));
        const std::vector<uint8_t> stored = encodeLevel(onePixel(c.in), c.format);
        ASSERT_EQ(stored.size(), 4u); // a row of one pixel padded to a word
        EXPECT_EQ(unsigned(stored[0] | (c.format == PixelFormat::l8 ? 0 : stored[1] << 8)), c.texel);
        for (size_t i = c.format == PixelFormat::l8 ? 1 : 2; i < 4; ++i)
            EXPECT_EQ(stored[i], 0) << "padding byte " << i;
    }
}

// Rows of 16- and 8-bit pixels are padded to 4 bytes; a level whose rows
// lie back to back (exactly that many bytes) reads too; fewer fail.
TEST(PackedPixels, RowPadding)
{
    // 3 x 2 L8: rows of 3 bytes padded to 4.
    const std::vector<uint8_t> padded = {10, 20, 30, 0, 40, 50, 60, 0};
    const RgbaImage fromPadded = decodePixels(PixelFormat::l8, 3, 2, padded.data(), 8, "t");
    EXPECT_EQ(pixelAt(fromPadded, 0, 1), (Pixel{40, 40, 40, 255}));
    EXPECT_EQ(encodeLevel(fromPadded, PixelFormat::l8), padded);
    const std::vector<uint8_t> packed = {10, 20, 30, 40, 50, 60};
    EXPECT_EQ(decodePixels(PixelFormat::l8, 3, 2, packed.data(), 6, "t").pixels, fromPadded.pixels);
    try {
        decodePixels(PixelFormat::l8, 3, 2, packed.data(), 5, "wall", 2);
        ADD_FAILURE() << "decoded";
    } catch (const RsString& failure) {
        EXPECT_STREQ(failure.c_str(), "texture wall: level 2 holds 5 bytes, fewer than its size and format need");
    }
}

// DXT2 and DXT4 colour is premultiplied: decoding divides it out, encoding
// multiplies it in, and a picture comes back close.
TEST(PackedPixels, PremultipliedDxt)
{
    // DXT2: every alpha 8 (136), colour 0x8410 (132, 130, 132) everywhere.
    const uint8_t block[16] = {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x10, 0x84, 0x10, 0x84, 0, 0, 0, 0};
    EXPECT_EQ(pixelAt(decodePixels(PixelFormat::dxt2, 4, 4, block, 16, "t"), 2, 2), (Pixel{248, 244, 248, 136}));
    EXPECT_EQ(pixelAt(decodePixels(PixelFormat::dxt3, 4, 4, block, 16, "t"), 2, 2), (Pixel{132, 130, 132, 136}));

    RgbaImage picture;
    picture.width = picture.height = 8;
    for (unsigned i = 0; i < 64; ++i)
        for (uint8_t v : {uint8_t(200), uint8_t(100 + i), uint8_t(40), uint8_t(153)}) // alpha exact in 4 bits
            picture.pixels.push_back(v);
    for (PixelFormat format : {PixelFormat::dxt2, PixelFormat::dxt4}) {
        SCOPED_TRACE(pixelFormatName(format));
        const std::vector<uint8_t> stored = encodeLevel(picture, format);
        const RgbaImage back = decodePixels(format, 8, 8, stored.data(), unsigned(stored.size()), "t");
        for (size_t i = 0; i < picture.pixels.size(); ++i)
            ASSERT_NEAR(back.pixels[i], picture.pixels[i], 14) << "byte " << i;
    }
}
