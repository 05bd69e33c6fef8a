// The texture natives of the platforms Korvel reads but never writes (PS2 and
// Xbox), handed to the dictionary reader in output form: DXT blocks or 32-bit
// pixels, every level, palettes already expanded.
#pragma once

#include <cstdint>
#include <vector>

#include "core/RsString.h"
#include "texture/PixelFormat.h"

// Native platform ids, the first word of a texture native's struct.
constexpr uint32_t rwPlatformXbox = 5;
constexpr uint32_t rwPlatformPs2 = 0x00325350; // "PS2\0"

// One texture native of a read-only platform, in output form.
struct NativeRead {
    uint32_t platform = 0;       // 5 Xbox, 0x00325350 ("PS2\0")
    uint32_t stamp = 0;          // the native chunk's version stamp
    uint32_t filterFlags = 0;
    RsString name, mask;
    unsigned width = 0, height = 0;
    PixelFormat format = PixelFormat::a8r8g8b8; // of `levels`: DXT1-5 blocks or 32-bit B,G,R,A pixels
    bool hasAlpha = false;
    uint32_t rasterFormat = 0;   // as stored, for info
    unsigned depth = 0;          // as stored (4, 8, 16, 24, 32)
    std::vector<std::vector<uint8_t>> levels; // level 0 first
};
