// DDS files: the 128-byte header (the "DDS " magic, then the 124-byte
// DDS_HEADER of Direct3D) and the levels after it. Korvel writes and reads
// the formats of its texture model: DXT1..DXT5 by FourCC, A8R8G8B8 and
// X8R8G8B8 by their bit masks. The Manhunt 2 PC pixel blocks are DDS files,
// so their writer builds its headers here too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "texture/PixelFormat.h"

constexpr unsigned ddsHeaderSize = 128;
// Where the pixel format's FourCC lies in the header, magic included.
constexpr unsigned ddsFourCCOffset = 84;
// Korvel's pictures keep the name of the texture they came from in the
// header's reserved words (offset 32, 44 bytes, which Direct3D ignores and
// tools use for their own tags): the tag "KVTN" and up to 40 bytes of name.
constexpr unsigned ddsNameRoom = 40;

// Fills the 128-byte header at `at` for `levelCount` levels of a
// `width` x `height` texture in `format`, level 0 taking `firstLevelBytes`.
// With `previous` (another DDS header) its other fields, such as a tool's tag
// in the reserved words, are kept; otherwise they are zero. `dxt1Alpha` sets
// the alpha-pixels flag beside the FourCC "DXT1", as tools mark DXT1 whose
// blocks use their one bit of alpha.
void storeDdsHeader(uint8_t* at, PixelFormat format, unsigned width, unsigned height, unsigned levelCount,
                    uint32_t firstLevelBytes, const uint8_t* previous = nullptr, bool dxt1Alpha = false);

// Whether the 128-byte header at `header` declares alpha: 32-bit pixels with
// the alpha-pixels flag and an alpha mask, or DXT1 with the alpha-pixels
// flag. (DXT2..5 always hold alpha.)
bool ddsDeclaresAlpha(const uint8_t* header);

// A DDS file read whole.
struct DdsImage {
    PixelFormat format = PixelFormat::dxt1;
    unsigned width = 0;
    unsigned height = 0;
    std::vector<std::vector<uint8_t>> levels; // level 0 first, each levelBytes() long
    std::string textureName;                  // as recorded by Korvel's export; empty when none
    bool dxt1Alpha = false;                   // DXT1 with the alpha-pixels flag
};

// The largest side a picture may have.
constexpr unsigned largestPictureSide = 16384;

// Reads the DDS file in the `size` bytes at `bytes`; `path` names it in
// messages. Fails for another format (naming it), sides of 0 or above
// largestPictureSide, more levels than the sides give, cube maps and volumes,
// and levels the file doesn't hold.
DdsImage decodeDds(const uint8_t* bytes, size_t size, const std::string& path);

// The bytes of a DDS file of `image`'s levels, recording its texture name
// when that is set and fits.
std::vector<uint8_t> encodeDds(const DdsImage& image);
