// Direct3D 8 and 9 TXD files for tests, built from the storage side byte by
// byte as GTA III, Vice City and San Andreas for PC and the modding tools lay
// them out: every raster kind, palettes, version stamps, device ids,
// extension plugins and the file-level oddities of real files. Independent of
// the product: nothing here comes from its readers or writers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/Files.h"

namespace korvel_test {

// A native as stored: every header field as written into the file.
struct D3dNativeSpec {
    uint32_t platform = 9; // 8 Direct3D 8, 9 Direct3D 9
    uint32_t filter = 0x1102;
    std::string name;
    std::string mask;
    uint32_t rasterFormat = 0; // the whole word, flags included
    uint32_t formatField = 0;  // offset 76: D3D8 alpha flag, D3D9 D3DFORMAT
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t depth = 0;
    uint8_t levelCount = 0; // as declared
    uint8_t rasterType = 4;
    uint8_t lastByte = 0; // offset 87: D3D8 DXT version, D3D9 flags
    Bytes palette;        // stored palette bytes (R, G, B, A per entry)
    std::vector<Bytes> levels;
    Bytes extension; // the extension chunk's payload
    uint32_t stamp = 0x1803FFFF;
    uint32_t structStamp = 0x1803FFFF;
    uint32_t extensionStamp = 0x1803FFFF;
};

struct D3dTxdPlan {
    uint32_t stamp = 0x1803FFFF;
    uint16_t deviceId = 0;
    std::vector<D3dNativeSpec> natives;
    Bytes trailing;               // after the dictionary (sector padding)
    bool sizeCountsHeader = false; // the dictionary size 12 too large, as one tool writes it
};

Bytes d3dTxdBytes(const D3dTxdPlan& plan);

// The raster kinds of Direct3D natives.
enum class D3dKind {
    c8888,
    c888,
    c565,
    c1555,
    c555,
    c4444,
    lum8,
    a8l8,
    pal8,     // C8888 palette
    pal8c888, // C888 palette, its alpha bytes junk
    pal4,     // C8888 palette of 32 entries, indices below 16
    dxt1,
    dxt1alpha,
    dxt2,
    dxt3,
    dxt4,
    dxt5,
};
const char* d3dKindName(D3dKind kind);
constexpr D3dKind allD3dKinds[] = {D3dKind::c8888, D3dKind::c888, D3dKind::c565,     D3dKind::c1555,
                                   D3dKind::c555,  D3dKind::c4444, D3dKind::lum8,    D3dKind::a8l8,
                                   D3dKind::pal8,  D3dKind::pal8c888, D3dKind::pal4, D3dKind::dxt1,
                                   D3dKind::dxt1alpha, D3dKind::dxt2, D3dKind::dxt3, D3dKind::dxt4,
                                   D3dKind::dxt5};

// A native of `kind` for `platform` with `levels` levels (the last ones may
// be smaller than a DXT block), of random texels from `seed`, with the
// header fields the games' files carry for it (the note's tables): raster
// format, Direct3D format or alpha flag, depth, flags or DXT version.
// Rows under 4 bytes are padded to 4. Direct3D 8 has no A8L8.
D3dNativeSpec d3dNative(D3dKind kind, uint32_t platform, const std::string& name, uint16_t width, uint16_t height,
                        unsigned levels, uint32_t seed);

// The pixels of level `level` of a pixel or palette native as 32-bit
// pixels, blue, green, red, alpha, decoded here from the stored texels
// (palettes expanded, C888 alpha forced to 255; 16-bit and luminance widened
// by bit repetition); empty for DXT kinds.
Bytes d3dExpectedBgra(const D3dNativeSpec& native, D3dKind kind, unsigned level);

} // namespace korvel_test
