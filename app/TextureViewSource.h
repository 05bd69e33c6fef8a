// What the texture view asks of the library: the textures of one input file
// as the conversion reads them, any level of one decoded to RGBA rows, and a
// level saved as a PNG file. The view itself knows no format and decodes
// nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/Formats.h"
#include "texture/Decode.h"

// What a thumbnail's caption tells of a texture.
struct ViewedTexture {
    std::string name;
    std::string format; // "DXT1", "DXT3", "DXT5", "A8R8G8B8", "X8R8G8B8"
    unsigned width = 0;
    unsigned height = 0;
    unsigned levelCount = 0;
};

// The textures of one file, read and kept for decoding.
class TextureFileContents {
public:
    virtual ~TextureFileContents() = default;
    virtual const std::vector<ViewedTexture>& textures() const = 0;
    // Level `level` of texture `index`; throws RsString.
    virtual RgbaImage decodeLevel(unsigned index, unsigned level) const = 0;
};

// Reads the file at `path` (narrow, as the converters take it) as `format`,
// Bully files with "difuse only" as given; throws RsString. Safe to call on
// any thread.
using TextureFileReader =
    std::function<std::unique_ptr<TextureFileContents>(const std::string& path, InputFormat format, bool diffuseOnly)>;
std::unique_ptr<TextureFileContents> readTextureFile(const std::string& path, InputFormat format, bool diffuseOnly);

// Writes `image` to `path` as a PNG file, replacing it whole or not at all;
// throws RsString.
void saveLevelAsPng(const std::string& path, const RgbaImage& image);
