// The PS2/PSP memory orders of the Stories rasters.
//
// 8-bit index levels. The stored byte of pixel (x, y) lies at
//   (y & ~15) * width + (x & ~15) * 2 + p * width * 2
//   + ((x + q) & 7) * 4 + ((y >> 1) & 1) + ((x >> 2) & 2)
// with p = (((y & ~3) >> 1) + (y & 1)) & 7 and q = (y + 2) & 4: every band of
// 16 rows is eight groups of two rows, each group a run of 32-byte blocks of
// 16 columns, and rows 2 to 5 of every 8 have their words rotated by four.
//
// So the 16 pixels of a row in one block are the block's even bytes (odd
// ones for rows with bit 1 set), every second of them first: bytes 0, 4, ...
// 28, then 2, 6, ... 30; a rotated row has its four-pixel quarters swapped
// in pairs. Rows y and y ^ 2 share their blocks, so every block lies wholly
// inside the level.
//
// 32-bit rasters interleave their address bits: runs of bits are dealt out
// alternately to x and y (swizzleMasks).
#include "texture/ConsoleLayout.h"

#include <cstddef>
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The band of rows that row y reads: where its blocks begin.
inline size_t bandOffset(unsigned y, unsigned width)
{
    unsigned p = (((y & ~3u) >> 1) + (y & 1)) & 7;
    return static_cast<size_t>(y & ~15u) * width + static_cast<size_t>(p) * width * 2;
}
inline const unsigned char* bandOf(const unsigned char* src, unsigned y, unsigned width)
{
    return src + bandOffset(y, width);
}

#if defined(__SSE2__)

// Two shuffles of even and odd bytes take a block's 16 pixels of one row.
void unswizzleRows(unsigned char* dst, const unsigned char* src, unsigned width, unsigned height)
{
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    for (unsigned y = 0; y < height; ++y) {
        const unsigned char* band = bandOf(src, y, width);
        const bool odd = (y >> 1) & 1;
        const bool rotated = (y + 2) & 4;
        unsigned char* row = dst + static_cast<size_t>(y) * width;
        for (unsigned x = 0; x < width; x += 16) {
            const unsigned char* block = band + 2 * static_cast<size_t>(x);
            __m128i front = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
            __m128i back = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16));
            if (odd) {
                front = _mm_srli_epi16(front, 8);
                back = _mm_srli_epi16(back, 8);
            } else {
                front = _mm_and_si128(front, lowBytes);
                back = _mm_and_si128(back, lowBytes);
            }
            // Byte k: the block's byte 2k (+1 for odd rows).
            const __m128i picked = _mm_packus_epi16(front, back);
            // Its even bytes, then its odd ones.
            __m128i pixels = _mm_packus_epi16(_mm_and_si128(picked, lowBytes), _mm_srli_epi16(picked, 8));
            if (rotated)
                pixels = _mm_shuffle_epi32(pixels, _MM_SHUFFLE(2, 3, 0, 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), pixels);
        }
    }
}

#else

// The column part of the address depends on x and on q only: one table for
// the rows with q = 0 and one for q = 4, so the pixel loop is a single table
// look-up per byte.
void unswizzleRows(unsigned char* dst, const unsigned char* src, unsigned width, unsigned height)
{
    std::vector<unsigned> columns(2 * static_cast<size_t>(width));
    unsigned* plain = columns.data();
    unsigned* rotated = plain + width;
    for (unsigned x = 0; x < width; ++x) {
        unsigned block = (x & ~15u) * 2 + ((x >> 2) & 2);
        plain[x] = block + (x & 7) * 4;
        rotated[x] = block + ((x + 4) & 7) * 4;
    }
    for (unsigned y = 0; y < height; ++y) {
        const unsigned char* band = bandOf(src, y, width) + ((y >> 1) & 1);
        const unsigned* column = ((y + 2) & 4) ? rotated : plain;
        unsigned char* row = dst + static_cast<size_t>(y) * width;
        for (unsigned x = 0; x < width; ++x)
            row[x] = band[column[x]];
    }
}

#endif

} // namespace

unsigned unswizzle8(unsigned char* dst, const unsigned char* src, unsigned width, unsigned height)
{
    unswizzleRows(dst, src, width, height);
    return width * height;
}

unsigned unswizzle4(unsigned char* dst, const unsigned char* src, unsigned width, unsigned height)
{
    // The elements are spread to one a byte first, then put in rows as 8-bit
    // elements are; both passes run over whole vectors.
    const size_t count = static_cast<size_t>(width) * height;
    std::unique_ptr<unsigned char[]> elements(new unsigned char[count]);
    splitNibbles(elements.get(), src, count / 2);
    unswizzleRows(dst, elements.get(), width, height);
    return width * height;
}

namespace {

// The way back, with the same column tables: every row's pixels go to the
// bytes of its band that unswizzleRows takes them from.
void swizzleRows(unsigned char* dst, const unsigned char* src, unsigned width, unsigned height)
{
    std::vector<unsigned> columns(2 * static_cast<size_t>(width));
    unsigned* plain = columns.data();
    unsigned* rotated = plain + width;
    for (unsigned x = 0; x < width; ++x) {
        unsigned block = (x & ~15u) * 2 + ((x >> 2) & 2);
        plain[x] = block + (x & 7) * 4;
        rotated[x] = block + ((x + 4) & 7) * 4;
    }
    for (unsigned y = 0; y < height; ++y) {
        unsigned char* band = dst + bandOffset(y, width) + ((y >> 1) & 1);
        const unsigned* column = ((y + 2) & 4) ? rotated : plain;
        const unsigned char* row = src + static_cast<size_t>(y) * width;
        for (unsigned x = 0; x < width; ++x)
            band[column[x]] = row[x];
    }
}

} // namespace

void swizzle8(unsigned char* dst, const unsigned char* src, unsigned width, unsigned height)
{
    swizzleRows(dst, src, width, height);
}

void swizzle4(unsigned char* dst, const unsigned char* src, unsigned width, unsigned height)
{
    const size_t count = static_cast<size_t>(width) * height;
    std::unique_ptr<unsigned char[]> elements(new unsigned char[count]);
    swizzleRows(elements.get(), src, width, height);
    packNibbles(dst, elements.get(), count / 2);
}

void packNibbles(unsigned char* out, const unsigned char* indices, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>((indices[2 * i] & 0x0F) | (indices[2 * i + 1] << 4));
}

unsigned untilePsp(uint8_t* dst, const uint8_t* src, size_t stored, unsigned pitch, unsigned rowBytes, unsigned rows)
{
    if (pitch % pspTileBytes != 0 || pitch < rowBytes)
        throw RsString("unable to untile rows of %u bytes stored %u bytes apart: tiled rows are a multiple of %u bytes",
                       128, rowBytes, pitch, pspTileBytes);
    if (rowBytes == 0)
        return rows;
    const size_t tileBytes = pspTileBytes * pspTileRows;
    const size_t tileRowBytes = tileBytes * (pitch / pspTileBytes);
    const unsigned wholeTiles = rowBytes / pspTileBytes;
    const unsigned tail = rowBytes % pspTileBytes;
    // The last byte of a row lies in its last tile.
    const size_t rowSpan = (tail != 0 ? wholeTiles : wholeTiles - 1) * tileBytes + (tail != 0 ? tail : pspTileBytes);
    for (unsigned y = 0; y < rows; ++y) {
        const size_t start = (y / pspTileRows) * tileRowBytes + (y % pspTileRows) * pspTileBytes;
        if (start + rowSpan > stored)
            return y;
        const uint8_t* in = src + start;
        uint8_t* out = dst + static_cast<size_t>(y) * rowBytes;
        for (unsigned t = 0; t < wholeTiles; ++t)
            std::memcpy(out + t * pspTileBytes, in + t * tileBytes, pspTileBytes);
        if (tail != 0)
            std::memcpy(out + wholeTiles * pspTileBytes, in + wholeTiles * tileBytes, tail);
    }
    return rows;
}

void tilePsp(uint8_t* dst, const uint8_t* src, unsigned pitch, unsigned rowBytes, unsigned rows)
{
    if (pitch % pspTileBytes != 0 || pitch < rowBytes)
        throw RsString("unable to tile rows of %u bytes stored %u bytes apart: tiled rows are a multiple of %u bytes",
                       128, rowBytes, pitch, pspTileBytes);
    std::memset(dst, 0, static_cast<size_t>(pspTiledBytes(pitch, rows)));
    const size_t tileBytes = pspTileBytes * pspTileRows;
    const size_t tileRowBytes = tileBytes * (pitch / pspTileBytes);
    for (unsigned y = 0; y < rows; ++y) {
        uint8_t* out = dst + (y / pspTileRows) * tileRowBytes + (y % pspTileRows) * pspTileBytes;
        const uint8_t* in = src + static_cast<size_t>(y) * rowBytes;
        for (unsigned b = 0; b < rowBytes; b += pspTileBytes) {
            const unsigned n = rowBytes - b < pspTileBytes ? rowBytes - b : pspTileBytes;
            std::memcpy(out + (b / pspTileBytes) * tileBytes, in + b, n);
        }
    }
}

namespace {

bool isPowerOfTwo(unsigned v) { return v != 0 && (v & (v - 1)) == 0; }

// Exact log2 of a power of two: 1 gives 0, so a one-pixel-wide raster keeps
// all address bits for its rows and never addresses outside itself.
unsigned bitCount(unsigned v)
{
    unsigned k = 0;
    while ((1u << k) < v)
        ++k;
    return k;
}

} // namespace

void swizzleMasks(uint16_t width, uint16_t height, uint32_t& xMask, uint32_t& yMask)
{
    unsigned a = bitCount(width), b = bitCount(height);
    xMask = yMask = 0;
    unsigned bit = 0, run = 2;
    // Runs of address bits are dealt out alternately to x and y, each run one
    // longer than the one before it.
    auto deal = [&](unsigned& left, uint32_t& mask) {
        if (left == 0)
            return;
        unsigned n = run < left ? run : left;
        for (unsigned i = 0; i < n; ++i)
            mask |= 1u << bit++;
        left -= n;
        run = n + 1;
    };
    while (a > 0 || b > 0) {
        deal(a, xMask);
        deal(b, yMask);
    }
}

void unswizzle32(RsPixel* rows, const RsPixel* source, unsigned width, unsigned height)
{
    uint32_t xMask, yMask;
    swizzleMasks(static_cast<uint16_t>(width), static_cast<uint16_t>(height), xMask, yMask);
    RsPixel* out = rows;
    // Both deposits advance incrementally: next = (current - mask) & mask.
    uint32_t yBits = 0;
    if (width >= 4) {
        // The two lowest address bits belong to x: four pixels of a row lie
        // together, and the row is copied four pixels at a time.
        const uint32_t groupMask = xMask & ~3u;
        for (unsigned y = 0; y < height; ++y) {
            uint32_t xBits = 0;
            for (unsigned x = 0; x < width; x += 4) {
                std::memcpy(out, source + (xBits | yBits), 4 * sizeof(RsPixel));
                out += 4;
                xBits = (xBits - groupMask) & groupMask;
            }
            yBits = (yBits - yMask) & yMask;
        }
    } else {
        for (unsigned y = 0; y < height; ++y) {
            uint32_t xBits = 0;
            for (unsigned x = 0; x < width; ++x) {
                *out++ = source[xBits | yBits];
                xBits = (xBits - xMask) & xMask;
            }
            yBits = (yBits - yMask) & yMask;
        }
    }
}

void swizzle32(RsPixel* stored, const RsPixel* rows, unsigned width, unsigned height)
{
    uint32_t xMask, yMask;
    swizzleMasks(static_cast<uint16_t>(width), static_cast<uint16_t>(height), xMask, yMask);
    const RsPixel* in = rows;
    uint32_t yBits = 0;
    for (unsigned y = 0; y < height; ++y) {
        uint32_t xBits = 0;
        for (unsigned x = 0; x < width; ++x) {
            stored[xBits | yBits] = *in++;
            xBits = (xBits - xMask) & xMask;
        }
        yBits = (yBits - yMask) & yMask;
    }
}

void unswizzle32(PixelRaster& raster, uint16_t width, uint16_t height)
{
    if (!isPowerOfTwo(width) || !isPowerOfTwo(height))
        throw RsString("unable to unswizzle a raster of %u x %u pixels: sizes must be powers of two", 96,
                       static_cast<unsigned>(width), static_cast<unsigned>(height));
    const unsigned count = raster.count;
    if (static_cast<uint64_t>(width) * height > count)
        throw RsString("unable to unswizzle a raster of %u x %u pixels: it holds only %u pixels", 96,
                       static_cast<unsigned>(width), static_cast<unsigned>(height), count);
    // The rows are gathered into a new raster that then takes the place of
    // the stored one; pixels past width x height are kept as they are.
    PixelRaster rows(count);
    unswizzle32(rows.data, raster.data, width, height);
    const size_t placed = static_cast<size_t>(width) * height;
    if (count > placed)
        std::memcpy(rows.data + placed, raster.data + placed, (count - placed) * sizeof(RsPixel));
    std::swap(raster.data, rows.data);
}

// Palettised rasters: 4- or 8-bit indices for every mip level, each level a
// quarter of the one before, followed by the palette.
PalettedRaster::PalettedRaster(RsInStream& in, RasterSize size, unsigned depth, unsigned mipCount,
                               unsigned swizzleMask)
{
    // Stored bytes of level 0 and of the levels after it, each a quarter of
    // the one before; a raster names at least one level's data even when its
    // level count is 0. Computed in 64 bits: 32768 x 32768 pixels at depth 31
    // overflow 32.
    uint64_t levelZeroBytes = static_cast<uint64_t>(size.width) * size.height * depth / 8;
    unsigned storedLevels = mipCount > 1 ? mipCount : 1;
    uint64_t indexBytes = 0;
    for (unsigned i = 0; i < storedLevels; ++i)
        indexBytes += levelZeroBytes >> (2 * i);
    uint64_t paletteBytes = (static_cast<uint64_t>(1) << depth) * sizeof(RsPixel);
    // Nothing is allocated for data the file can not hold.
    requireAvailable(in, indexBytes + paletteBytes);

    indices.packed4 = depth == 4;
    indices.swizzled = 1; // 8-bit indices always have bits 3 and 4 exchanged
    indices.resize(static_cast<unsigned>(indexBytes));
    palette.scaleAlpha = 1;
    palette.resize(1u << depth);
    indices.readContent(in);
    palette.readContent(in);
    if (static_cast<uint64_t>(indices.count) * sizeof(RsPixel) > containerByteLimit)
        throwAllocationFailure(indices.count);

    // Indices per level as the data lie, after 4-bit bytes were unpacked. A
    // level's size follows from its stored bytes, not from its halved width
    // and height: once a side of a non-square raster reaches 1 the two part
    // ways, and only the byte counts describe the data. Levels that hold no
    // bytes are left out (the counts only fall, so they form the tail).
    unsigned perByte = indices.packed4 ? 2 : 1;
    unsigned levelCounts[16];
    unsigned levels = 0;
    for (unsigned i = 0; i < mipCount; ++i) {
        unsigned n = static_cast<unsigned>(levelZeroBytes >> (2 * i)) * perByte;
        if (n == 0)
            break;
        levelCounts[levels++] = n;
    }
    mipSizes.resize(levels);
    for (unsigned i = 0; i < levels; ++i)
        mipSizes.data[i] = levelCounts[i] * static_cast<unsigned>(sizeof(RsPixel));

    if (swizzleMask == 0)
        return;
    DataContainer<unsigned char> stored(indices);
    unsigned offset = 0;
    for (unsigned i = 0; i < levels && (swizzleMask >> i) & 1; ++i) {
        unsigned width = size.width >> i, height = size.height >> i;
        // The block layout covers levels of 16 x 4 pixels and more; smaller
        // levels stay as stored even when their bit is set.
        if (width >= unswizzle8MinWidth && height >= unswizzle8MinHeight &&
            static_cast<uint64_t>(width) * height <= levelCounts[i])
            unswizzle8(indices.data + offset, stored.data + offset, width, height);
        offset += levelCounts[i];
    }
}

Ps2Transfer ps2Transfer(unsigned width, unsigned height, unsigned level, unsigned depth, bool swizzled)
{
    Ps2Transfer t;
    t.width = level < 32 ? std::max(width >> level, 1u) : 1;
    t.height = level < 32 ? std::max(height >> level, 1u) : 1;
    unsigned minWidth, minHeight = 1;
    if (swizzled) {
        minWidth = depth == 4 ? 32 : 16;
        minHeight = 4;
    } else {
        minWidth = depth == 16 ? 4 : depth == 32 ? 2 : 8;
    }
    t.bufferWidth = std::max(t.width, minWidth);
    t.bufferHeight = std::max(t.height, minHeight);
    // A swizzled PSMT8 level goes as PSMCT32 pixels, a PSMT4 one as PSMCT16:
    // the same bytes over half the columns and half the rows.
    t.transferWidth = swizzled ? t.bufferWidth / 2 : t.bufferWidth;
    t.transferHeight = swizzled ? t.bufferHeight / 2 : t.bufferHeight;
    const uint64_t bits = uint64_t(t.bufferWidth) * t.bufferHeight * depth;
    t.bytes = (bits / 8 + 15) / 16 * 16;
    return t;
}

void mortonMasks(unsigned width, unsigned height, uint32_t& xMask, uint32_t& yMask)
{
    unsigned a = bitCount(width), b = bitCount(height);
    xMask = yMask = 0;
    unsigned bit = 0;
    while ((a > 0 || b > 0) && bit < 32) {
        if (a > 0) {
            xMask |= 1u << bit++;
            --a;
        }
        if (b > 0 && bit < 32) {
            yMask |= 1u << bit++;
            --b;
        }
    }
}

namespace {

// Both directions walk the rows and deposit x and y into their masks
// incrementally (next = (current - mask) & mask); `visit(y, n, stored)` is
// called for every element, in row order: row y, element n of all rows,
// element `stored` of the Morton order.
template <class Visit>
void mortonWalk(unsigned width, unsigned height, Visit visit)
{
    uint32_t xMask, yMask;
    mortonMasks(width, height, xMask, yMask);
    uint32_t yBits = 0;
    size_t n = 0;
    for (unsigned y = 0; y < height; ++y) {
        uint32_t xBits = 0;
        for (unsigned x = 0; x < width; ++x, ++n) {
            visit(y, n, size_t(xBits | yBits));
            xBits = (xBits - xMask) & xMask;
        }
        yBits = (yBits - yMask) & yMask;
    }
}

// The copies of both directions, with the element size known to the
// compiler, so that each is a single load and store.
template <unsigned size>
void mortonToRows(uint8_t* rows, const uint8_t* stored, unsigned width, unsigned height, size_t gap)
{
    mortonWalk(width, height, [&](unsigned y, size_t n, size_t at) {
        std::memcpy(rows + n * size + y * gap, stored + size * at, size);
    });
}

template <unsigned size>
void rowsToMorton(uint8_t* stored, const uint8_t* rows, unsigned width, unsigned height)
{
    mortonWalk(width, height,
               [&](unsigned, size_t n, size_t at) { std::memcpy(stored + size * at, rows + size * n, size); });
}

[[noreturn]] void failElementSize(unsigned elementBytes)
{
    throw RsString("unable to reorder elements of %u bytes: 1, 2 and 4 are", 64, elementBytes);
}

} // namespace

void unswizzleMorton(uint8_t* rows, const uint8_t* stored, unsigned width, unsigned height, unsigned elementBytes,
                     size_t rowPitch)
{
    const size_t gap = rowPitch - size_t(width) * elementBytes; // padding at the end of each row
    switch (elementBytes) {
    case 1:
        return mortonToRows<1>(rows, stored, width, height, gap);
    case 2:
        return mortonToRows<2>(rows, stored, width, height, gap);
    case 4:
        return mortonToRows<4>(rows, stored, width, height, gap);
    default:
        failElementSize(elementBytes);
    }
}

void swizzleMorton(uint8_t* stored, const uint8_t* rows, unsigned width, unsigned height, unsigned elementBytes)
{
    switch (elementBytes) {
    case 1:
        return rowsToMorton<1>(stored, rows, width, height);
    case 2:
        return rowsToMorton<2>(stored, rows, width, height);
    case 4:
        return rowsToMorton<4>(stored, rows, width, height);
    default:
        failElementSize(elementBytes);
    }
}

uint64_t xboxLevelBytes(unsigned width, unsigned height, unsigned bitsPerPixel)
{
    return (uint64_t(width) * height * bitsPerPixel + 7) / 8;
}
