// What a TXD file holds, texture by texture, as the info listing shows it.
#pragma once

#include <vector>

#include "rw/TextureNative.h"

struct RwTextureSummary {
    RsString name;
    unsigned width = 0;
    unsigned height = 0;
    const char* format = ""; // textureFormatName
    unsigned levelCount = 0;
    bool hasAlpha = false;
};

// The Direct3D 9 format of a texture as tools name it: "DXT1".."DXT5" for DXT
// blocks, "A8R8G8B8" or "X8R8G8B8" for 32-bit pixels with or without alpha.
const char* textureFormatName(const RsTexture& texture);

// Reads the whole TXD file at `path` through the checked reader and
// summarises its texture natives in file order; a malformed file throws the
// reader's message.
std::vector<RwTextureSummary> summariseTxd(const RsString& path);
