// Xbox texture natives from the storage side.
#include "tests/support/XboxTxdWriter.h"

#include <algorithm>
#include <stdexcept>

namespace korvel_test {

namespace {

// Builds the bytes of an Xbox texture dictionary in memory, together with the picture a reader is
// expected to make of it. xboxTxd wraps each texture's native chunk in one dictionary, and each
// native takes its levels through storedLevel, which swizzles uncompressed pixels and packs 4-bit
// indices. xboxExpectedLevel starts from the same unswizzled levels and never looks at the stored
// bytes, so the two sides can be compared. xboxNoiseTexture supplies repeatable input for both.
// Chunks nest by value: a payload must be complete before it is wrapped, because its size is
// written ahead of it.
Bytes chunk(uint32_t type, const Bytes& payload, uint32_t stamp)
{
    Bytes out;
    putU32(out, type);
    putU32(out, static_cast<uint32_t>(payload.size()));
    putU32(out, stamp);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Halves by shifting and stops at 1, so a side of 5 runs 5, 2, 1, 1.
unsigned levelSide(unsigned side, unsigned level) { return std::max(1u, side >> level); }

// The stored element of texel (x, y): x's and y's bits dealt alternately from
// bit 0, x first, each side giving as many bits as it needs.
size_t mortonElement(unsigned x, unsigned y, unsigned w, unsigned h)
{
    // For w = 8, h = 2 the texel (5, 1) gives x bit 0, y bit 0, x bit 1, x bit 2, that is 1 + 2 +
    // 0 + 8 = 11: once y has no bits left, x fills the rest alone.
    size_t index = 0;
    unsigned bit = 0;
    for (unsigned k = 0; (1u << k) < w || (1u << k) < h; ++k) {
        if ((1u << k) < w)
            index |= size_t((x >> k) & 1) << bit++;
        if ((1u << k) < h)
            index |= size_t((y >> k) & 1) << bit++;
    }
    return index;
}

// Either bit is enough; xboxNoiseTexture takes 0x4000 as the 16-colour kind.
bool isPalettised(const XboxTxdTexture& t) { return (t.rasterFormat & 0x6000) != 0; }

Bytes storedLevel(const XboxTxdTexture& t, unsigned i)
{
    const Bytes& level = t.levels[i];
    if (t.compression != 0)
        return level;
    const unsigned w = levelSide(t.width, i), h = levelSide(t.height, i);
    // Depth 4 still counts a whole byte here, as the levels hold one index a byte until the
    // packing below.
    const unsigned elementBytes = t.depth >= 8 ? t.depth / 8 : 1;
    if (level.size() != size_t(w) * h * elementBytes)
        throw std::invalid_argument("an Xbox test level does not hold its sides' elements");
    // Sides other than powers of two have no Morton order: such levels (which
    // a reader refuses) are stored in rows.
    if ((w & (w - 1)) != 0 || (h & (h - 1)) != 0)
        return level;
    // With both sides powers of two, mortonElement reaches each position below w * h exactly once,
    // so no element is left unset or written twice.
    Bytes elements(level.size());
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            std::copy_n(level.begin() + (size_t(y) * w + x) * elementBytes, elementBytes,
                        elements.begin() + mortonElement(x, y, w, h) * elementBytes);
    if (t.depth != 4)
        return elements;
    // Packing follows the swizzle, so nibbles lie in Morton order. The size rounds up for a 1 x 1
    // level, whose single index still takes a byte.
    Bytes packed((elements.size() + 1) / 2, 0);
    // Even elements go to the low nibble: 3 followed by 10 is stored as 0xA3.
    for (size_t k = 0; k < elements.size(); ++k)
        packed[k / 2] |= static_cast<uint8_t>((elements[k] & 0x0F) << (k % 2 ? 4 : 0));
    return packed;
}

} // namespace

Bytes xboxNativeChunk(const XboxTxdTexture& t)
{
    Bytes levels;
    for (unsigned i = 0; i < t.levels.size(); ++i) {
        const Bytes stored = storedLevel(t, i);
        levels.insert(levels.end(), stored.begin(), stored.end());
    }
    // The levels' bytes rounded up to 4; a totalSize given stands in the
    // header whatever the levels hold.
    levels.resize((levels.size() + 3) / 4 * 4, 0);
    // Counts the level bytes with their padding but not the palette.
    const uint32_t total = t.totalSize.value_or(static_cast<uint32_t>(levels.size()));

    Bytes s;
    putU32(s, 5);
    putU32(s, t.filterFlags);
    // Two zero-filled fields of 32 bytes, the name and then the mask, so shorter strings come out
    // padded with zeros.
    Bytes name(64, 0);
    std::copy(t.name.begin(), t.name.end(), name.begin());
    std::copy(t.mask.begin(), t.mask.end(), name.begin() + 32);
    s.insert(s.end(), name.begin(), name.end());
    putU32(s, t.rasterFormat);
    putU16(s, t.hasAlpha);
    putU16(s, 0); // cube map flag
    putU16(s, t.width);
    putU16(s, t.height);
    putU8(s, static_cast<uint8_t>(t.depth));
    // A levelField that is given lets the header disagree with the levels that follow.
    putU8(s, t.levelField.value_or(static_cast<uint8_t>(t.levels.size())));
    putU8(s, 4); // raster type: texture
    putU8(s, t.compression);
    putU32(s, total);
    s.insert(s.end(), t.palette.begin(), t.palette.end());
    s.insert(s.end(), levels.begin(), levels.end());

    // The header, palette and levels share one struct chunk; the extension is its sibling inside
    // the native, not part of it.
    Bytes payload = chunk(1, s, t.stamp);
    const Bytes extension = chunk(3, {}, t.stamp);
    payload.insert(payload.end(), extension.begin(), extension.end());
    return chunk(0x15, payload, t.stamp);
}

Bytes xboxTxd(const std::vector<XboxTxdTexture>& textures, uint32_t stamp)
{
    Bytes count;
    putU16(count, static_cast<uint16_t>(textures.size()));
    putU16(count, 0);
    // The stamp passed in marks the dictionary's own chunks, while every native carries the stamp
    // of its texture, so the two can differ.
    Bytes payload = chunk(1, count, stamp);
    for (const XboxTxdTexture& t : textures) {
        const Bytes native = xboxNativeChunk(t);
        payload.insert(payload.end(), native.begin(), native.end());
    }
    const Bytes extension = chunk(3, {}, stamp);
    payload.insert(payload.end(), extension.begin(), extension.end());
    return chunk(0x16, payload, stamp);
}

Bytes xboxExpectedLevel(const XboxTxdTexture& t, unsigned i)
{
    const Bytes& level = t.levels.at(i);
    if (t.compression != 0)
        return level;
    const unsigned w = levelSide(t.width, i), h = levelSide(t.height, i);
    Bytes out;
    if (isPalettised(t)) {
        // Only the format nibble 0x0600 forces alpha to 255; otherwise the palette's fourth byte
        // is kept.
        const bool opaque = (t.rasterFormat & 0x0F00) == 0x0600;
        for (uint8_t index : level) {
            out.insert(out.end(), t.palette.begin() + 4 * index, t.palette.begin() + 4 * index + 3);
            out.push_back(opaque ? 255 : t.palette[4 * index + 3]);
        }
        return out;
    }
    // Rows of whole 32-bit words.
    const size_t row = size_t(w) * t.depth / 8;
    for (unsigned y = 0; y < h; ++y) {
        out.insert(out.end(), level.begin() + y * row, level.begin() + (y + 1) * row);
        // The outer remainder keeps full rows unpadded: three 16-bit pixels make 6 bytes and get 2
        // more, four make 8 and get none.
        out.insert(out.end(), (4 - row % 4) % 4, 0);
    }
    return out;
}

XboxTxdTexture xboxNoiseTexture(uint16_t width, uint16_t height, unsigned depth, uint32_t rasterFormat,
                                uint8_t compression, unsigned levelCount, unsigned seed)
{
    XboxTxdTexture t;
    t.name = "xnoise" + std::to_string(seed);
    t.width = width;
    t.height = height;
    t.depth = depth;
    t.rasterFormat = rasterFormat;
    t.compression = compression;
    // The same arguments give the same bytes, as the state comes from the seed alone and unsigned
    // arithmetic wraps in a defined way.
    uint32_t state = seed * 2246822519u + 7;
    auto next = [&]() {
        state = state * 1103515245u + 12345u;
        return static_cast<uint8_t>(state >> 23);
    };
    const bool palettised = (rasterFormat & 0x6000) != 0;
    const bool pal4 = (rasterFormat & 0x4000) != 0;
    for (unsigned i = 0; i < levelCount; ++i) {
        const unsigned w = levelSide(width, i), h = levelSide(height, i);
        size_t bytes;
        // Sides round up to whole blocks, so a 2 x 2 level still takes one block and a 5 x 4 level
        // two.
        if (compression != 0)
            bytes = size_t((w + 3) / 4) * ((h + 3) / 4) * (compression == 0x0C ? 8 : 16);
        else if (palettised)
            bytes = size_t(w) * h;
        else
            bytes = size_t(w) * h * depth / 8;
        Bytes level(bytes);
        for (uint8_t& b : level)
            b = next();
        // Masked after drawing, so each index uses one step of the generator whatever the palette
        // size.
        if (palettised && pal4)
            for (uint8_t& b : level)
                b &= 0x0F;
        t.levels.push_back(level);
    }
    // Drawn after the levels from the same sequence, so another level count also changes the
    // palette.
    if (palettised) {
        t.palette.resize(pal4 ? 128 : 1024);
        for (uint8_t& b : t.palette)
            b = next();
    }
    return t;
}

} // namespace korvel_test
