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
    // 8 or 4 for a native stored with a palette (PAL8, PAL4), whose pixels
    // `format` names; 0 otherwise.
    unsigned paletteDepth = 0;
};

// A TXD file as the info listing shows it: its natives' platform, the
// RenderWare version of its dictionary chunk, its device id, its textures.
struct RwTxdSummary {
    const char* platform = nullptr; // "Direct3D 9", ...; null without textures
    RsString version;               // "3.6.0.3"; empty for an empty file
    unsigned deviceId = 0;
    std::vector<RwTextureSummary> textures;
};

// Reads the whole TXD file at `path` through the checked reader and
// summarises it, its texture natives in file order; a malformed file throws
// the reader's message.
RwTxdSummary summariseTxdFile(const RsString& path);
std::vector<RwTextureSummary> summariseTxd(const RsString& path);

// The summaries of textures in output form, as the TXD written from them
// lists them: a DXT texture's alpha is its format's (DXT1's its alpha flag),
// each mip size a level.
std::vector<RwTextureSummary> summariseTextures(const RasterTexture* const* textures, unsigned count);
