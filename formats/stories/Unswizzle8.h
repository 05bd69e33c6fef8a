// The block layout in which the Stories games keep 8-bit (and unpacked 4-bit)
// palette indices.
#pragma once

// Writes `width` x `height` one-byte pixels in rows into `dst`, taken from the
// swizzled level at `src`; returns the pixel count. The layout is made of
// 16-column blocks in bands of 16 rows, so the level must be at least 16
// pixels wide and 4 high (powers of two); smaller levels would be addressed
// outside themselves, and callers leave them as stored.
unsigned unswizzle8(unsigned char* dst, const unsigned char* src, unsigned width, unsigned height);

// The smallest level that the block layout covers.
constexpr unsigned unswizzle8MinWidth = 16;
constexpr unsigned unswizzle8MinHeight = 4;
