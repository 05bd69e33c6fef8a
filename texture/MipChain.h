// The level chain of a picture: each level filtered down from level 0 by
// stb_image_resize in linear light (sRGB colour, alpha linear and on its
// own), and for cut-out alpha (fences, grates, leaves) each level keeping
// level 0's share of pixels that pass the alpha test, so that such a texture
// does not fade away in the distance. The one place that decides how many
// levels a size gets.
#pragma once

#include <vector>

#include "texture/Decode.h"

// The number of levels of a full chain: sides halve (stopping at 1) until
// both are 1; 1 + log2 of the longer side, rounded down. 0 for no pixels.
unsigned fullChainLength(unsigned width, unsigned height);

// Whether `image` has cut-out alpha: at least four pixels in five have an
// alpha within 16 of 0 or 255 (an opaque picture counts too; its coverage
// stays whole anyway).
bool isCutOut(const RgbaImage& image);

// Levels 0..levelCount-1 of `level0` (level 0 is the picture itself), each
// filtered down from level 0. The colour of a pixel counts by its alpha, so
// transparent pixels do not bleed into visible ones. Cut-out pictures, and
// every picture when `oneBitAlpha` (DXT1's alpha; its levels then hold alpha
// 0 or 255 only), keep on each level level 0's share of pixels with alpha
// 128 or more. Large pictures' levels are filtered on the shared pool, at
// most `threads` at once (0: as many as it has; 1: on the calling thread);
// the levels do not depend on how many. Throws RsString for an empty
// picture, more levels than its sides allow, or too little memory, and
// "interrupted" once an interrupt request came (looked at between levels).
std::vector<RgbaImage> buildMipChain(const RgbaImage& level0, unsigned levelCount, bool oneBitAlpha = false,
                                     unsigned threads = 0);
