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
