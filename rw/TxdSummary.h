// What a TXD file holds, texture by texture, as the info listing shows it.
#pragma once

#include <vector>

#include "rw/TextureNative.h"

struct RwTextureSummary {
    RsString name;
    unsigned width = 0;
    unsigned height = 0;
    const char* format = ""; // pixelFormatName, "unknown" for no format
    unsigned levelCount = 0;
    bool hasAlpha = false;
};

// Reads the whole TXD file at `path` through the checked reader and
// summarises its texture natives in file order; a malformed file throws the
// reader's message.
std::vector<RwTextureSummary> summariseTxd(const RsString& path);

// The summaries of textures in output form, as the TXD written from them
// lists them: a DXT texture's alpha is its format's (DXT1's its alpha flag),
// each mip size a level.
std::vector<RwTextureSummary> summariseTextures(const RasterTexture* const* textures, unsigned count);
