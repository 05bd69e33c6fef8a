// rw-parser (npm), an independent reader of Direct3D 8 and 9 TXD files, as a
// reference for the tests: what it reads in a file, texture by texture.
// Tests only; nothing of it reaches the product.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvel_test {

struct RwParserTexture {
    std::string name;
    uint32_t platform = 0;
    uint32_t rasterFormat = 0;
    std::string d3dFormat; // four characters, NUL bytes shown as '.'
    unsigned width = 0;
    unsigned height = 0;
    unsigned depth = 0;
    unsigned levelCount = 0;
    bool alpha = false;      // the native's alpha flag as rw-parser reads it
    bool compressed = false; // its compression flag (Direct3D 9)
    std::vector<uint8_t> level0; // decoded level 0, R, G, B, A per pixel
};

struct RwParserResult {
    bool ok = false;           // false: rw-parser refused the file
    std::string message;       // its message then
    std::vector<RwParserTexture> textures;
    unsigned deviceId = 0;        // the dictionary struct's second 16-bit word
    std::vector<uint32_t> stamps; // of every chunk header rw-parser read, in order
};

// Whether node and rw-parser are installed here (tools/setup.sh installs
// both); tests that need them skip with a note when not.
bool rwParserAvailable();
// Reads the TXD file at `path` with rw-parser.
RwParserResult readWithRwParser(const std::string& path);

} // namespace korvel_test
