// One texture record of a Manhunt 2 dictionary and the filling of an
// Mh2Texture from it: name, size, kind and the byte size of every mip level.
#pragma once

#include "texture/RasterTexture.h"

// The 108-byte record, little-endian, with the fields the reader uses.
struct Mh2TextureRecord {
    static constexpr unsigned size = 108;

    // Decodes the record from its bytes.
    explicit Mh2TextureRecord(const uint8_t* bytes);

    uint32_t nextOffset;       //   0: position of the next record
    char name[65];             //   8: 64 bytes, NUL-terminated within the field
    uint32_t width;            //  72
    uint32_t height;           //  76
    uint32_t bitsPerPixel;     //  80: 32 for 32-bit pixels, else sizes DXT levels
    uint32_t minLevelSize;     //  88: smallest level, one 4x4 block for DXT
    uint8_t levelCount;        //  92
    uint32_t pixelDataOffset;  //  96
    uint32_t pixelDataSize;    // 104: DDS header (128 bytes) and all levels
};

// Copies the record's pixel block from `in` into the texture and derives its
// kind and mip level sizes, which must exactly fill the block after the DDS
// header.
void readMh2Texture(Mh2Texture& texture, RsInStream& in, const Mh2TextureRecord& record);
