// CMPR to DXT1 and back, a block at a time on whole words.
#include "formats/manhunt2/Cmpr.h"

#include <cstring>

namespace {

// One CMPR sub-block to a DXT1 block: the two colours' bytes swapped
// (big-endian RGB565 to little-endian), and in each row byte the four 2-bit
// indices reversed (DXT1 keeps the leftmost pixel in bits 1-0).
inline void convertBlock(const uint8_t* in, uint8_t* out)
{
    uint32_t colours, indices;
    std::memcpy(&colours, in, 4);
    std::memcpy(&indices, in + 4, 4);
    colours = ((colours & 0x00FF00FFu) << 8) | ((colours >> 8) & 0x00FF00FFu);
    indices = ((indices & 0x33333333u) << 2) | ((indices >> 2) & 0x33333333u);
    indices = ((indices & 0x0F0F0F0Fu) << 4) | ((indices >> 4) & 0x0F0F0F0Fu);
    std::memcpy(out, &colours, 4);
    std::memcpy(out + 4, &indices, 4);
}

// Both swaps are their own inverses: a block converts back the same way.
inline void convertBack(const uint8_t* in, uint8_t* out) { convertBlock(in, out); }

} // namespace

void cmprToDxt1(const uint8_t* cmpr, unsigned width, unsigned height, uint8_t* dxt1)
{
    const unsigned blocksAcross = (width + 3) / 4, blocksDown = (height + 3) / 4;
    const unsigned tilesAcross = (blocksAcross + 1) / 2, tilesDown = (blocksDown + 1) / 2;
    const size_t rowBytes = size_t(blocksAcross) * 8;
    for (unsigned ty = 0; ty < tilesDown; ++ty) {
        const unsigned by = 2 * ty;
        const bool lower = by + 1 < blocksDown;
        uint8_t* top = dxt1 + by * rowBytes;
        uint8_t* bottom = top + rowBytes;
        for (unsigned tx = 0; tx < tilesAcross; ++tx, cmpr += 32) {
            const unsigned bx = 2 * tx;
            const bool right = bx + 1 < blocksAcross;
            convertBlock(cmpr, top + bx * 8);
            if (right)
                convertBlock(cmpr + 8, top + bx * 8 + 8);
            if (lower) {
                convertBlock(cmpr + 16, bottom + bx * 8);
                if (right)
                    convertBlock(cmpr + 24, bottom + bx * 8 + 8);
            }
        }
    }
}

void dxt1ToCmpr(const uint8_t* dxt1, unsigned width, unsigned height, uint8_t* cmpr)
{
    const unsigned blocksAcross = (width + 3) / 4, blocksDown = (height + 3) / 4;
    const unsigned tilesAcross = (blocksAcross + 1) / 2, tilesDown = (blocksDown + 1) / 2;
    const size_t rowBytes = size_t(blocksAcross) * 8;
    for (unsigned ty = 0; ty < tilesDown; ++ty) {
        const unsigned by = 2 * ty;
        const bool lower = by + 1 < blocksDown;
        const uint8_t* top = dxt1 + by * rowBytes;
        const uint8_t* bottom = top + rowBytes;
        for (unsigned tx = 0; tx < tilesAcross; ++tx, cmpr += 32) {
            const unsigned bx = 2 * tx;
            const bool right = bx + 1 < blocksAcross;
            convertBack(top + bx * 8, cmpr);
            if (right)
                convertBack(top + bx * 8 + 8, cmpr + 8);
            if (lower) {
                convertBack(bottom + bx * 8, cmpr + 16);
                if (right)
                    convertBack(bottom + bx * 8 + 8, cmpr + 24);
            }
        }
    }
}
