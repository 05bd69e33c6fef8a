// PNG writing goes row by row (so that it can stop on an interrupt request)
// and must give the bytes libpng's simplified writer gives, which earlier
// exports were written with: a picture exported again is the same file.
#include <gtest/gtest.h>

#include <png.h>

#include <cstring>

#include "tests/support/PictureWriter.h"
#include "tests/support/TestPictures.h"
#include "texture/PngImage.h"

using namespace korvel_test;

namespace {

// Encodes the picture with libpng's one-call writer, as the reference for encodePng. libpng is
// called twice, first to learn the size and then to fill a buffer of that size.
std::vector<unsigned char> simplifiedPng(const RgbaImage& image)
{
    png_image png;
    // libpng wants the control structure zeroed, with only the version and the picture's
    // description filled in, before the first call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer nothing is stored and `size` receives the bytes needed. The row stride of
    // 0 means rows packed without gaps.
    EXPECT_NE(png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr), 0);
    std::vector<unsigned char> bytes(size);
    EXPECT_NE(png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), 0, nullptr), 0);
    png_image_free(&png);
    // The second call leaves in `size` the count it really wrote, so the vector must end there for
    // a byte comparison to hold.
    bytes.resize(size);
    return bytes;
}

TEST(PngImage, RowByRowWritingGivesTheSimplifiedWritersBytesAndReadsBack)
{
    const struct {
        PictureKind kind;
        unsigned width, height;
    } cases[] = {
        {PictureKind::photo, 1, 1},
        {PictureKind::photo, 7, 3},
        {PictureKind::photo, 300, 17},
        {PictureKind::fence, 64, 64},
        {PictureKind::smoke, 33, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const RgbaImage image = makePicture(c.kind, c.width, c.height, 5);
        const std::vector<unsigned char> encoded = encodePng(image, "p.png");
        // Whole files are compared, so a different filter choice, compression setting or extra
        // chunk fails here even where the pixels are the same.
        EXPECT_EQ(encoded, simplifiedPng(image));
        const PngPicture back = decodePng(encoded.data(), encoded.size(), "p.png");
        EXPECT_EQ(back.image.pixels, image.pixels);
        EXPECT_EQ(back.textureName, "");
    }
}

// Collects the output of appendBytes, which gets no pointer of its own from pngOfType. Being
// shared, it serves one writer at a time.
std::vector<unsigned char> onWrite;
void appendBytes(png_structp, png_bytep data, size_t length) { onWrite.insert(onWrite.end(), data, data + length); }
// Passed because libpng puts its own stdio flush in place of a null one, and there is no file
// here.
void noFlush(png_structp) {}

// A PNG of colour type `colourType` and depth `depth`, rows from `rows`
// (each `rowBytes` long, any content), through libpng's own writer.
Bytes pngOfType(unsigned width, unsigned height, int colourType, int depth, unsigned rowBytes, bool transparency,
                bool linearGamma, unsigned seed)
{
    // Without this a file would begin with the bytes of the one made before it.
    onWrite.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, nullptr, appendBytes, noFlush);
    png_set_IHDR(png, info, width, height, depth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_color palette[16];
    png_byte alphas[16];
    // Entry 1 is (16, 246, 5) with alpha 17, entry 15 is (240, 120, 75) with alpha 255, so the
    // alphas run from clear to opaque.
    for (unsigned i = 0; i < 16; ++i) {
        palette[i] = {png_byte(i * 16), png_byte(255 - i * 9), png_byte(i * 5)};
        alphas[i] = png_byte(i * 17);
    }
    // The last field is the grey level, so in an 8-bit grey picture the pixels of value 1 become
    // transparent.
    png_color_16 grey = {0, 0, 0, 0, 1};
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, palette, 16);
    if (transparency)
        png_set_tRNS(png, info, alphas, colourType == PNG_COLOR_TYPE_PALETTE ? 16 : 0, &grey);
    if (linearGamma)
        png_set_gAMA_fixed(png, info, PNG_GAMMA_LINEAR);
    png_write_info(png, info);
    // libpng reads a full packed row whatever the vector holds, so `rowBytes` must be width ×
    // channels × depth / 8, rounded up: 29 pixels of 4 bits are 116 bits, or 15 bytes.
    std::vector<png_byte> row(rowBytes);
    for (unsigned y = 0; y < height; ++y) {
        // Bits 13 to 20 of a wrapping 32-bit product give scattered but repeatable bytes: with x
        // and y 0 and seed 1 the byte is 187.
        for (unsigned x = 0; x < rowBytes; ++x)
            row[x] = png_byte((x * 37 + y * 11 + seed) * 2654435761u >> 13);
        // The palette has 16 entries, so whole-byte indices are cut to 0..15 (187 becomes 11). A
        // 4-bit index cannot exceed 15, and masking there would clear the left pixel of each pair.
        if (colourType == PNG_COLOR_TYPE_PALETTE && depth == 8)
            for (png_byte& b : row)
                b &= 15;
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return Bytes(onWrite.begin(), onWrite.end());
}

std::vector<unsigned char> simplifiedRead(const Bytes& file)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    EXPECT_NE(png_image_begin_read_from_memory(&png, file.data(), file.size()), 0);
    // Set between the two calls: beginning the read fills in the size and the file's own format,
    // and finishing it converts to the format found here, 8-bit RGBA.
    png.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(size_t(png.width) * png.height * 4);
    EXPECT_NE(png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr), 0);
    png_image_free(&png);
    return pixels;
}

TEST(PngImage, EveryColourTypeReadsAsTheSimplifiedReaderReadsIt)
{
    const Bytes rgba = gradientPicture(29, 11, 3);
    PngOptions rgb, adam7;
    rgb.rgb = true;
    adam7.interlaced = true;
    // The width of 29 makes the 1-bit and 4-bit rows end inside a byte.
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"rgba", pngFile(29, 11, rgba)},
        {"rgb", pngFile(29, 11, rgba, rgb)},
        {"interlaced", pngFile(29, 11, rgba, adam7)},
        {"grey 1-bit", pngOfType(29, 11, PNG_COLOR_TYPE_GRAY, 1, 4, false, false, 1)},
        {"grey 8-bit with a transparent grey", pngOfType(29, 11, PNG_COLOR_TYPE_GRAY, 8, 29, true, false, 2)},
        {"grey and alpha", pngOfType(29, 11, PNG_COLOR_TYPE_GRAY_ALPHA, 8, 58, false, false, 3)},
        {"palette 4-bit", pngOfType(29, 11, PNG_COLOR_TYPE_PALETTE, 4, 15, false, false, 4)},
        {"palette with alphas", pngOfType(29, 11, PNG_COLOR_TYPE_PALETTE, 8, 29, true, false, 5)},
        {"rgb of linear gamma", pngOfType(29, 11, PNG_COLOR_TYPE_RGB, 8, 87, false, true, 6)},
        {"rgba of linear gamma", pngOfType(29, 11, PNG_COLOR_TYPE_RGB_ALPHA, 8, 116, false, true, 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PngPicture read = decodePng(c.file.data(), c.file.size(), "p.png");
        EXPECT_EQ(read.image.width, 29u);
        EXPECT_EQ(read.image.height, 11u);
        // The expected pixels come from libpng reading the same bytes, so palette lookup,
        // transparency and gamma conversion must all agree with it exactly.
        EXPECT_EQ(read.image.pixels, simplifiedRead(c.file));
    }
}

} // namespace
