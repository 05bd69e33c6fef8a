// PNG output and input through libpng's simplified API. The texture name
// goes into a tEXt chunk spliced in after the header, which the simplified
// API can't write; reading walks the chunks first, checking each length, to
// find it and to refuse what the simplified API would misread.
#include "texture/PngImage.h"

#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "core/FileStream.h"
#include "core/RsStream.h"
#include "core/RsString.h"
#include "platform/Interrupt.h"

namespace {

const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The signature and the IHDR chunk: length, type, 13 bytes, CRC.
constexpr size_t headerEnd = 8 + 12 + 13;
constexpr unsigned largestSide = 16384;

// A tEXt chunk: keyword, a zero byte, the text.
std::vector<unsigned char> textChunk(const std::string& keyword, const std::string& text)
{
    const size_t length = keyword.size() + 1 + text.size();
    std::vector<unsigned char> chunk(12 + length);
    storeBE32(chunk.data(), static_cast<uint32_t>(length));
    std::memcpy(chunk.data() + 4, "tEXt", 4);
    std::memcpy(chunk.data() + 8, keyword.data(), keyword.size());
    chunk[8 + keyword.size()] = 0;
    if (!text.empty())
        std::memcpy(chunk.data() + 9 + keyword.size(), text.data(), text.size());
    // The CRC covers the type and the data.
    storeBE32(chunk.data() + 8 + length, libdeflate_crc32(0, chunk.data() + 4, 4 + length));
    return chunk;
}

// libpng reports a failure through its error callback, which must not
// return; it jumps back to the setjmp of the function that called libpng.
// That function holds only plain locals, so the jump skips no destructor.
struct PngWriting {
    std::vector<unsigned char> bytes;
    char reason[160] = {};
};

void onPngError(png_structp png, png_const_charp message)
{
    PngWriting* writing = static_cast<PngWriting*>(png_get_error_ptr(png));
    std::snprintf(writing->reason, sizeof writing->reason, "%s", message);
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

void onPngWrite(png_structp png, png_bytep data, size_t length)
{
    PngWriting* writing = static_cast<PngWriting*>(png_get_io_ptr(png));
    bool full = false;
    try {
        writing->bytes.insert(writing->bytes.end(), data, data + length);
    } catch (const std::bad_alloc&) {
        full = true;
    }
    if (full)
        png_error(png, "out of memory");
}

void onPngFlush(png_structp) {}

// An interrupt request is looked at before each band of rows: a row of a
// 4096-pixel picture takes about a millisecond to filter and compress.
constexpr unsigned rowsPerBand = 16;

enum class RowsWritten { all, failed, interrupted };

// Writes the PNG row by row, as libpng's simplified writer does for 8-bit
// RGBA (an sRGB chunk, default filters and compression), so the bytes are
// the same as before, but stops between bands on an interrupt request.
RowsWritten writeRows(const RgbaImage& image, PngWriting& writing)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writing, onPngError, onPngWarning);
    if (png == nullptr) {
        std::snprintf(writing.reason, sizeof writing.reason, "out of memory");
        return RowsWritten::failed;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(writing.reason, sizeof writing.reason, "out of memory");
        return RowsWritten::failed;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return RowsWritten::failed;
    }
    png_set_write_fn(png, &writing, onPngWrite, onPngFlush);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    const size_t rowBytes = size_t(image.width) * 4;
    for (png_uint_32 y = 0; y < image.height; ++y) {
        if (y % rowsPerBand == 0 && platform::interrupted()) {
            png_destroy_write_struct(&png, &info);
            return RowsWritten::interrupted;
        }
        png_write_row(png, image.pixels.data() + y * rowBytes);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return RowsWritten::all;
}

// Reading from memory: the bytes left of the file.
struct PngReading {
    const uint8_t* at;
    size_t left;
    char reason[160] = {};
};

void onPngRead(png_structp png, png_bytep data, size_t length)
{
    PngReading* reading = static_cast<PngReading*>(png_get_io_ptr(png));
    if (length > reading->left)
        png_error(png, "Read Error: truncated data");
    std::memcpy(data, reading->at, length);
    reading->at += length;
    reading->left -= length;
}

void onPngReadError(png_structp png, png_const_charp message)
{
    PngReading* reading = static_cast<PngReading*>(png_get_error_ptr(png));
    std::snprintf(reading->reason, sizeof reading->reason, "%s", message);
    png_longjmp(png, 1);
}

enum class RowsRead { all, failed, interrupted };

// Reads the PNG into `pixels` (width x height x 4 bytes, sized by the
// caller from the checked header) row by row, through the transforms
// libpng's simplified reader sets for 8-bit sRGB RGBA, so the pixels are
// those it gives, but stops between bands of rows on an interrupt request.
RowsRead readRows(PngReading& reading, png_uint_32 width, png_uint_32 height, unsigned char* pixels)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, onPngReadError, onPngWarning);
    if (png == nullptr) {
        std::snprintf(reading.reason, sizeof reading.reason, "out of memory");
        return RowsRead::failed;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(reading.reason, sizeof reading.reason, "out of memory");
        return RowsRead::failed;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return RowsRead::failed;
    }
    png_set_read_fn(png, &reading, onPngRead);
    png_set_benign_errors(png, 1);
    png_read_info(png, info);
    if (png_get_image_width(png, info) != width || png_get_image_height(png, info) != height)
        png_error(png, "the header changed");
    const png_byte colourType = png_get_color_type(png, info);
    const bool hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(png);
    png_set_alpha_mode_fixed(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    if (!hasAlpha)
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_alpha_mode_fixed(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    if (png_get_bit_depth(png, info) == 16)
        png_set_scale_16(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        png_error(png, "unexpected row size");
    const size_t rowBytes = size_t(width) * 4;
    unsigned rows = 0;
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y, ++rows) {
            if (rows % rowsPerBand == 0 && platform::interrupted()) {
                png_destroy_read_struct(&png, &info, nullptr);
                return RowsRead::interrupted;
            }
            png_read_row(png, pixels + y * rowBytes, nullptr);
        }
    png_destroy_read_struct(&png, &info, nullptr);
    return RowsRead::all;
}

} // namespace

std::vector<unsigned char> encodePng(const RgbaImage& image, const std::string& path, const std::string& textureName)
{
    if (image.width == 0 || image.height == 0 || image.pixels.size() != size_t(image.width) * image.height * 4)
        throw RsString("failed to write file %s: the picture is %u x %u pixels", 128, path.c_str(), image.width,
                       image.height);
    PngWriting writing;
    const RowsWritten result = writeRows(image, writing);
    if (result == RowsWritten::interrupted)
        throw RsString("interrupted");
    if (result != RowsWritten::all)
        throw RsString("failed to write file %s: %s", 128, path.c_str(), writing.reason);
    std::vector<unsigned char> encoded = std::move(writing.bytes);
    if (!textureName.empty() && encoded.size() >= headerEnd) {
        const std::vector<unsigned char> chunk = textChunk(pngTextureKeyword, textureName);
        encoded.insert(encoded.begin() + headerEnd, chunk.begin(), chunk.end());
    }
    return encoded;
}

void writePng(const std::string& path, const RgbaImage& image, const std::string& textureName)
{
    const std::vector<unsigned char> encoded = encodePng(image, path, textureName);
    RsFileOutStream out{RsString(path.c_str())};
    for (size_t at = 0; at < encoded.size();) {
        const unsigned piece = static_cast<unsigned>(std::min<size_t>(encoded.size() - at, 1u << 30));
        out.write(encoded.data() + at, piece);
        at += piece;
    }
    out.commit();
}

PngPicture decodePng(const uint8_t* bytes, size_t size, const std::string& path)
{
    if (size < 8 || std::memcmp(bytes, pngSignature, 8) != 0)
        throw RsString("%s is not a PNG file", 256, path.c_str());
    if (size < headerEnd || std::memcmp(bytes + 12, "IHDR", 4) != 0 || loadBE32(bytes + 8) != 13)
        throw RsString("%s is a damaged PNG file: its header is missing", 256, path.c_str());
    const uint32_t width = loadBE32(bytes + 16), height = loadBE32(bytes + 20);
    const unsigned bitDepth = bytes[24];
    if (width == 0 || height == 0 || width > largestSide || height > largestSide)
        throw RsString("%s is %u x %u pixels: pictures of 1 to 16384 pixels a side are taken", 256, path.c_str(),
                       width, height);
    if (bitDepth == 16)
        throw RsString("%s is a 16-bit PNG: save it with 8 bits a channel", 256, path.c_str());

    PngPicture picture;
    // Walk the chunks up to IEND: each must lie inside the file.
    size_t at = 8;
    uint64_t imageData = 0;
    bool ended = false;
    while (!ended) {
        if (size - at < 12)
            throw RsString("%s is a truncated PNG file", 256, path.c_str());
        const uint32_t length = loadBE32(bytes + at);
        if (length > size - at - 12)
            throw RsString("%s is a truncated PNG file", 256, path.c_str());
        const uint8_t* type = bytes + at + 4;
        const uint8_t* data = bytes + at + 8;
        if (std::memcmp(type, "IEND", 4) == 0)
            ended = true;
        if (std::memcmp(type, "IDAT", 4) == 0)
            imageData += length;
        const size_t keywordSize = std::strlen(pngTextureKeyword);
        if (std::memcmp(type, "tEXt", 4) == 0 && length > keywordSize &&
            std::memcmp(data, pngTextureKeyword, keywordSize) == 0 && data[keywordSize] == 0)
            picture.textureName.assign(reinterpret_cast<const char*>(data) + keywordSize + 1,
                                       length - keywordSize - 1);
        at += 12 + size_t(length);
    }

    // zlib packs at most 1032 bytes into one: image data too short for the
    // rows the header gives are refused before the picture is allocated.
    static const unsigned channels[7] = {1, 0, 3, 1, 2, 0, 4};
    const unsigned colourType = bytes[25];
    const uint64_t rowBytes = (uint64_t(width) * (colourType < 7 ? channels[colourType] : 4) * bitDepth + 7) / 8 + 1;
    if (rowBytes * height > imageData * 1032 + 1024)
        throw RsString("%s is a truncated PNG file: its image data are too short for %u rows", 256, path.c_str(),
                       height);

    RgbaImage& image = picture.image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * height * 4);
    PngReading reading{bytes, size};
    const RowsRead result = readRows(reading, width, height, image.pixels.data());
    if (result == RowsRead::interrupted)
        throw RsString("interrupted");
    if (result != RowsRead::all)
        throw RsString("%s can't be read as a PNG file: %s", 256, path.c_str(), reading.reason);
    return picture;
}
