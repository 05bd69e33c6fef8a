// PNG output and input through libpng's simplified API. The texture name
// goes into a tEXt chunk spliced in after the header, which the simplified
// API can't write; reading walks the chunks first, checking each length, to
// find it and to refuse what the simplified API would misread.
#include "texture/PngImage.h"

#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <cstring>

#include "core/FileStream.h"
#include "core/RsStream.h"
#include "core/RsString.h"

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

} // namespace

std::vector<unsigned char> encodePng(const RgbaImage& image, const std::string& path, const std::string& textureName)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    // The first call measures the PNG, the second writes it.
    png_alloc_size_t size = 0;
    std::vector<unsigned char> encoded;
    bool written = png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr) != 0;
    if (written) {
        encoded.resize(size);
        written = png_image_write_to_memory(&png, encoded.data(), &size, 0, image.pixels.data(), 0, nullptr) != 0;
    }
    std::string reason = written ? std::string() : std::string(png.message);
    png_image_free(&png);
    if (!written)
        throw RsString("failed to write file %s: %s", 128, path.c_str(), reason.c_str());
    encoded.resize(size);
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
        const size_t keywordSize = std::strlen(pngTextureKeyword);
        if (std::memcmp(type, "tEXt", 4) == 0 && length > keywordSize &&
            std::memcmp(data, pngTextureKeyword, keywordSize) == 0 && data[keywordSize] == 0)
            picture.textureName.assign(reinterpret_cast<const char*>(data) + keywordSize + 1,
                                       length - keywordSize - 1);
        at += 12 + size_t(length);
    }

    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes, size)) {
        std::string reason = png.message;
        png_image_free(&png);
        throw RsString("%s can't be read as a PNG file: %s", 256, path.c_str(), reason.c_str());
    }
    png.format = PNG_FORMAT_RGBA;
    RgbaImage& image = picture.image;
    image.width = png.width;
    image.height = png.height;
    image.pixels.resize(size_t(png.width) * png.height * 4);
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        std::string reason = png.message;
        png_image_free(&png);
        throw RsString("%s can't be read as a PNG file: %s", 256, path.c_str(), reason.c_str());
    }
    png_image_free(&png);
    return picture;
}
