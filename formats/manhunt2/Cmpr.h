// CMPR, the Wii's compressed texture format: DXT1 blocks in another order and
// byte order. Converting moves and reorders blocks and never re-encodes, so
// the DXT1 decodes to exactly the pixels of the CMPR image.
#pragma once

#include <cstdint>

// Writes the ceil(w/4) x ceil(h/4) DXT1 blocks (rows of blocks) of a CMPR
// level of w x h pixels. `cmpr` holds the level padded to whole 8 x 8 tiles:
// four 8-byte sub-blocks per tile (top-left, top-right, bottom-left,
// bottom-right), each a DXT1 block with its colours big-endian and each row's
// leftmost index in the top bits. Sub-blocks wholly in the padding are
// dropped.
void cmprToDxt1(const uint8_t* cmpr, unsigned width, unsigned height, uint8_t* dxt1);

// The reverse: the ceil(w/4) x ceil(h/4) DXT1 blocks of a w x h level moved
// into the CMPR tiles at `cmpr`, each converted back (colours big-endian,
// row indices leftmost on top). Sub-blocks wholly in the tile padding are
// left as `cmpr` held them, so that a level rewritten over its own bytes
// comes out byte for byte.
void dxt1ToCmpr(const uint8_t* dxt1, unsigned width, unsigned height, uint8_t* cmpr);
