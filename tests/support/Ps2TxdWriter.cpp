// PS2 texture natives from the storage side.
#include "tests/support/Ps2TxdWriter.h"

#include <algorithm>
#include <stdexcept>

namespace korvel_test {

namespace {

// A 4-bit level gets only its low nibble, 7. A reader that fails to crop the rectangle picks these
// values up as texels.
constexpr uint8_t junk = 0xA7; // fills the parts of a transfer rectangle that lie outside the level

// The 12-byte header holds type, payload size and stamp; the size leaves the header out. Nested
// chunks are built from the inside out, because the size must be known first.
Bytes chunk(uint32_t type, const Bytes& payload, uint32_t stamp)
{
    Bytes out;
    putU32(out, type);
    putU32(out, static_cast<uint32_t>(payload.size()));
    putU32(out, stamp);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

void putU64(Bytes& b, uint64_t v)
{
    putU32(b, static_cast<uint32_t>(v));
    putU32(b, static_cast<uint32_t>(v >> 32));
}

// The terminator is added before the padding, so an empty string still takes four bytes, "tex"
// takes four and a four-letter name takes eight.
Bytes stringChunk(const std::string& text, uint32_t stamp)
{
    Bytes payload(text.begin(), text.end());
    // NUL-terminated, zero-padded to a multiple of 4.
    payload.push_back(0);
    while (payload.size() % 4 != 0)
        payload.push_back(0);
    return chunk(2, payload, stamp);
}

// Narrow levels stop at 1 instead of reaching 0: a side of 8 at level 4 gives 1.
unsigned levelSide(uint32_t side, unsigned level) { return std::max(1u, side >> level); }

// The smallest rectangle the GS transfers in each storage mode.
void minimumRectangle(unsigned depth, bool swizzled, unsigned& w, unsigned& h)
{
    // Both swizzled minimums come to 64 bytes: 32 x 4 nibbles or 16 x 4 bytes. `swizzledElement`
    // needs whole 16-column blocks and whole 4-row strips, which these sizes ensure for sides that
    // are powers of two.
    if (swizzled) {
        w = depth == 4 ? 32 : 16;
        h = 4;
        return;
    }
    h = 1;
    switch (depth) {
    case 32:
        w = 2;
        break;
    case 16:
        w = 4;
        break;
    default:
        w = 8;
        break;
    }
}

// The stored element (byte for 8 bits, nibble for 4) of rectangle texel (x, y)
// in the PSMT8 block layout over a rectangle `bw` elements wide: within the
// 4-row strip that holds row y, column bits are shuffled with the row's bits
// 0 to 2 as the GS's page layout has them.
size_t swizzledElement(unsigned x, unsigned y, unsigned bw)
{
    const unsigned a = (y >> 1) & 1, b = (y >> 2) & 1;
    // The two halves of each 8-column group change places when bits 1 and 2 of the row differ,
    // that is in rows 2 to 5 of every eight.
    const unsigned xs = x ^ (4 * (a ^ b));
    // For x = 9, y = 5 and bw = 16, a is 0 and b is 1, so xs is 13. The terms are 0 + 2 + 4 * 5 +
    // 32 = 54, and the strip that starts at row 4 adds 64, giving element 118.
    const size_t within = a + 2 * ((xs >> 3) & 1) + 4 * ((xs % 8) + 8 * (xs / 16)) + size_t(y % 2) * 2 * bw;
    return size_t(y - y % 4) * bw + within;
}

uint32_t log2Ceiling(uint32_t v)
{
    // The smallest k with 2^k at least v: 64 gives 6, 100 gives 7, and both 0 and 1 give 0.
    uint32_t k = 0;
    while ((1u << k) < v)
        ++k;
    return k;
}

// A GS packet: GIF tag (one A+D register, three loops), TRXPOS, TRXREG,
// TRXDIR, and the IMAGE GIF tag of `quadwords` quadwords.
Bytes gsPacket(unsigned transferWidth, unsigned transferHeight, uint32_t quadwords)
{
    // The packet is always 80 bytes: a 16-byte tag, three 16-byte pairs of a register value and
    // its address, and the 16-byte image tag. The texels must follow directly.
    Bytes p;
    putU32(p, 3);
    putU32(p, 0x10000000);
    putU32(p, 0xE);
    putU32(p, 0);
    putU64(p, 0);
    putU64(p, 0x51);
    putU32(p, transferWidth);
    putU32(p, transferHeight);
    putU64(p, 0x52);
    putU64(p, 0);
    putU64(p, 0x53);
    // The loop count has 15 bits, bit 15 marks the end of the packet, and the 2 at bit 58 selects
    // image mode.
    putU64(p, uint64_t(quadwords & 0x7FFF) | (uint64_t(1) << 15) | (uint64_t(2) << 58));
    putU64(p, 0);
    return p;
}

// PS2 alpha is opaque at 128, so 64 becomes 127, 128 becomes 255 and anything above is held at
// 255.
uint8_t widen(uint8_t a) { return static_cast<uint8_t>(std::min(255u, a * 255u / 128u)); }
// Equal to repeating the top bits below the value: 16 gives 132 and 31 gives 255.
uint8_t fiveToEight(unsigned c) { return static_cast<uint8_t>(c * 33 / 4); }

} // namespace

bool ps2Swizzled(unsigned layout, unsigned depth, uint32_t stamp)
{
    if (depth == 8)
        return layout >= 1;
    // A stamp with anything in its upper half, such as 0x1803FFFF, counts as newer. A short stamp
    // must be above 0x310; 0x310 itself does not swizzle 4-bit textures.
    const bool newerThan310 = (stamp >> 16) != 0 || stamp > 0x310;
    return depth == 4 && layout == 2 && newerThan310;
}

// Pixels and palette are built first because the raster header stores their sizes. The chunks are
// then wrapped from the inside out, and `where` receives offsets counted from the start of the
// returned native.
Bytes ps2NativeChunk(const Ps2TxdTexture& t, Ps2NativeLayout* where)
{
    const bool swizzled = t.swizzled.value_or(ps2Swizzled(t.layout, t.depth, t.stamp));
    const bool packets = t.layout == 2;
    // Zero marks a palettised texture, whose texels are handled as one element per byte until they
    // are packed.
    const unsigned bytesPerTexel = t.depth >= 16 ? t.depth / 8 : 0;

    Bytes pixels;
    for (size_t i = 0; i < t.levels.size(); ++i) {
        const unsigned w = levelSide(t.width, static_cast<unsigned>(i)), h = levelSide(t.height, static_cast<unsigned>(i));
        unsigned minW, minH;
        minimumRectangle(t.depth, swizzled, minW, minH);
        // The rectangle grows to the minimum in each direction separately: a swizzled 8-bit level
        // of 8 x 2 is stored as 16 x 4, with junk in the rest.
        const unsigned bw = std::max(w, minW), bh = std::max(h, minH);
        const Bytes& level = t.levels[i];
        Bytes texels;
        if (bytesPerTexel != 0) {
            texels.assign(size_t(bw) * bh * bytesPerTexel, junk);
            // Only the first w texels of each bw-wide row are replaced. The level must hold at
            // least w x h texels, since the copy does not check.
            for (unsigned y = 0; y < h; ++y)
                std::copy_n(level.begin() + size_t(y) * w * bytesPerTexel, size_t(w) * bytesPerTexel,
                            texels.begin() + size_t(y) * bw * bytesPerTexel);
        } else {
            // Elements of the rectangle, in rows; junk outside the level.
            std::vector<uint8_t> element(size_t(bw) * bh, static_cast<uint8_t>(junk & (t.depth == 4 ? 0x0F : 0xFF)));
            for (unsigned y = 0; y < h; ++y)
                for (unsigned x = 0; x < w; ++x)
                    element[size_t(y) * bw + x] = level[size_t(y) * w + x];
            std::vector<uint8_t> stored(element.size());
            // The whole rectangle is moved, junk included, so that every stored element receives a
            // value.
            for (unsigned y = 0; y < bh; ++y)
                for (unsigned x = 0; x < bw; ++x)
                    stored[swizzled ? swizzledElement(x, y, bw) : size_t(y) * bw + x] = element[size_t(y) * bw + x];
            if (t.depth == 8) {
                texels = stored;
            } else {
                // The even element goes to the low nibble: elements 3 and 10 become the byte 0xA3.
                texels.assign((stored.size() + 1) / 2, 0);
                for (size_t k = 0; k < stored.size(); ++k)
                    texels[k / 2] |= static_cast<uint8_t>((stored[k] & 0x0F) << (k % 2 ? 4 : 0));
            }
        }
        // The image tag counts whole quadwords of 16 bytes. Levels are padded without packets too,
        // so the next one starts on a multiple of 16.
        while (texels.size() % 16 != 0)
            texels.push_back(0);
        if (packets) {
            // Swizzled texels are sent as a rectangle of half the width and height with wider
            // pixels. A 16 x 4 level of 8 bits is 64 bytes, sent as 8 x 2 pixels of 4 bytes.
            const Bytes p = swizzled ? gsPacket(bw / 2, bh / 2, static_cast<uint32_t>(texels.size() / 16))
                                     : gsPacket(bw, bh, static_cast<uint32_t>(texels.size() / 16));
            pixels.insert(pixels.end(), p.begin(), p.end());
        }
        pixels.insert(pixels.end(), texels.begin(), texels.end());
    }
    // These bytes count towards the pixel size in the header and move the palette back by the same
    // amount.
    pixels.insert(pixels.end(), t.padding, 0);

    Bytes palette;
    if (t.depth <= 8) {
        const unsigned entries = 1u << t.depth;
        // The entry size follows from the palette length: 1024 bytes for 256 entries means 4 each,
        // 512 means 2.
        const unsigned entryBytes = static_cast<unsigned>(t.palette.size() / entries);
        Bytes clut(t.palette.size());
        for (unsigned slot = 0; slot < entries; ++slot) {
            // CSM1: slot s of a 256-entry CLUT holds the index with bits 3 and 4 of s exchanged.
            const unsigned index = entries == 256 ? (slot & ~0x18u) | ((slot & 0x08) << 1) | ((slot & 0x10) >> 1) : slot;
            // For 256 entries, slot 8 takes index 16 and slot 16 takes index 8, while slots 0 and
            // 24 keep their own. A 16-entry CLUT stays in index order.
            std::copy_n(t.palette.begin() + size_t(index) * entryBytes, entryBytes, clut.begin() + size_t(slot) * entryBytes);
        }
        unsigned rows = entries == 256 ? 16 : 2, columns = entries == 256 ? 16 : 8;
        // The fixed arguments 2 and 4 use `ps2Swizzled` purely as a test of the stamp, so the
        // texture's own layout and any `swizzled` override have no say here.
        if (entries == 16 && entryBytes == 4 && ps2Swizzled(2, 4, t.stamp)) {
            // Files newer than 3.1.0.0 send a 4-bit CLUT as 8 x 3; the third row is junk.
            rows = 3;
            for (unsigned k = 0; k < 32; ++k)
                clut.push_back(static_cast<uint8_t>(0x5A + k));
        }
        if (packets) {
            const Bytes p = gsPacket(columns, rows, static_cast<uint32_t>((clut.size() + 15) / 16));
            palette.insert(palette.end(), p.begin(), p.end());
        }
        palette.insert(palette.end(), clut.begin(), clut.end());
    }

    // An explicit `levelField` changes only the count in the header; the levels stored remain
    // those in `t.levels`.
    const unsigned levelCount = t.levelField.value_or(static_cast<unsigned>(t.levels.size()));
    Bytes header;
    putU32(header, t.width);
    putU32(header, t.height);
    putU32(header, t.depth);
    putU16(header, static_cast<uint16_t>(t.rasterFormat));
    putU16(header, static_cast<uint16_t>(t.layout));
    const uint64_t psm = t.depth == 4 ? 0x14 : t.depth == 8 ? 0x13 : t.depth == 16 ? 0x0A : t.depth == 24 ? 0x01 : 0x00;
    // The buffer width is in units of 64 texels and at least 1. Palettised textures count as 128
    // wide or more, so a 64-wide 8-bit one gets 2, while a 32-wide 32-bit one gets 1.
    const uint64_t tbw = std::max(1u, (t.depth <= 8 ? std::max(t.width, 128u) : t.width) / 64);
    putU64(header, (tbw << 14) | (psm << 20) | (uint64_t(log2Ceiling(t.width)) << 26) |
                       (uint64_t(log2Ceiling(t.height)) << 30) | (uint64_t(1) << 34) | (uint64_t(1) << 61));
    putU32(header, 0);                              // palette base
    // The field holds the highest level number, not the count: three levels store 2, which shifted
    // by two bits gives 8.
    putU32(header, ((levelCount - 1) & 7) << 2);    // TEX1: MXL
    putU64(header, 0x0000000400040000ull);          // MIPTBP1
    putU64(header, 0x0000000400040000ull);          // MIPTBP2
    putU32(header, static_cast<uint32_t>(pixels.size()));
    putU32(header, static_cast<uint32_t>(palette.size()));
    putU32(header, 2048);
    putU32(header, 0xFC0);

    Bytes data = pixels;
    data.insert(data.end(), palette.begin(), palette.end());

    Bytes first;
    putU32(first, 0x00325350); // "PS2\0"
    putU32(first, t.filterFlags);

    Bytes raster = chunk(1, header, t.stamp);
    const Bytes dataChunk = chunk(1, data, t.stamp);
    raster.insert(raster.end(), dataChunk.begin(), dataChunk.end());

    Bytes payload = chunk(1, first, t.stamp);
    const Bytes name = stringChunk(t.name, t.stamp), mask = stringChunk(t.mask, t.stamp);
    payload.insert(payload.end(), name.begin(), name.end());
    payload.insert(payload.end(), mask.begin(), mask.end());
    // Taken before the raster chunk is appended, so it is the offset of that chunk within the
    // payload.
    const size_t rasterAt = payload.size();
    const Bytes rasterChunk = chunk(1, raster, t.stamp);
    payload.insert(payload.end(), rasterChunk.begin(), rasterChunk.end());
    Bytes sky;
    putU32(sky, 0xFC0);
    const Bytes extension = chunk(3, chunk(0x110, sky, t.stamp), t.stamp);
    payload.insert(payload.end(), extension.begin(), extension.end());
    // Each chunk header on the way adds 12 bytes. The data offset also passes the 64-byte raster
    // header and the header of the second struct.
    if (where) {
        // Native header, raster struct header, raster header struct header.
        where->rasterHeader = 12 + rasterAt + 12 + 12;
        where->data = where->rasterHeader + header.size() + 12;
        where->palette = palette.empty() ? 0 : where->data + pixels.size();
    }
    return chunk(0x15, payload, t.stamp);
}

Bytes ps2Txd(const std::vector<Ps2TxdTexture>& textures, uint32_t stamp)
{
    Bytes payload;
    Bytes count;
    putU16(count, static_cast<uint16_t>(textures.size()));
    putU16(count, 6); // device id: PS2
    payload = chunk(1, count, stamp);
    // Each native carries the stamp of its own texture; the `stamp` argument marks only the
    // dictionary's own chunks.
    for (const Ps2TxdTexture& t : textures) {
        const Bytes native = ps2NativeChunk(t);
        payload.insert(payload.end(), native.begin(), native.end());
    }
    const Bytes extension = chunk(3, {}, stamp);
    payload.insert(payload.end(), extension.begin(), extension.end());
    return chunk(0x16, payload, stamp);
}

// Works from the texture description and not from written bytes, so swizzling, packets and junk
// play no part. A level that does not exist makes `at` throw.
Bytes ps2ExpectedPixels(const Ps2TxdTexture& t, unsigned level)
{
    const Bytes& in = t.levels.at(level);
    const unsigned pixel = t.rasterFormat & 0x0F00;
    const bool opaque = pixel == 0x0600;
    auto colour = [&](const uint8_t* p, unsigned bytes, Bytes& out) {
        uint8_t b, g, r, a;
        if (bytes == 2) {
            const unsigned v = p[0] | (p[1] << 8);
            r = fiveToEight(v & 31);
            g = fiveToEight((v >> 5) & 31);
            b = fiveToEight((v >> 10) & 31);
            // 16-bit colours have a single alpha bit, which means fully opaque or fully clear.
            a = (v >> 15) ? 255 : 0;
        } else if (bytes == 3) {
            r = p[0], g = p[1], b = p[2], a = 255;
        } else {
            r = p[0], g = p[1], b = p[2], a = widen(p[3]);
        }
        out.push_back(b);
        out.push_back(g);
        out.push_back(r);
        out.push_back(opaque ? 255 : a);
    };
    Bytes out;
    if (t.depth <= 8) {
        // Shifting by the depth divides by the number of entries: 64 bytes at 4 bits gives 4 bytes
        // an entry.
        const unsigned entryBytes = static_cast<unsigned>(t.palette.size() >> t.depth);
        for (uint8_t index : in)
            colour(t.palette.data() + size_t(index) * entryBytes, entryBytes, out);
    } else {
        const unsigned bytes = t.depth / 8;
        for (size_t k = 0; k + bytes <= in.size(); k += bytes)
            colour(in.data() + k, bytes, out);
    }
    return out;
}

Ps2TxdTexture ps2NoiseTexture(uint32_t width, uint32_t height, unsigned depth, uint32_t rasterFormat,
                              unsigned levelCount, unsigned seed)
{
    Ps2TxdTexture t;
    t.name = "noise" + std::to_string(seed);
    t.width = width;
    t.height = height;
    t.depth = depth;
    t.rasterFormat = rasterFormat;
    // The sequence depends only on the seed, so the same arguments give the same texture on every
    // run. Unsigned overflow wraps and is part of the generator.
    uint32_t state = seed * 2654435761u + 1;
    auto next = [&]() {
        state = state * 1664525u + 1013904223u;
        return static_cast<uint8_t>(state >> 24);
    };
    const bool palette16 = (rasterFormat & 0x0F00) == 0x0100;
    for (unsigned i = 0; i < levelCount; ++i) {
        const unsigned w = levelSide(width, i), h = levelSide(height, i);
        Bytes level;
        const size_t n = size_t(w) * h;
        if (depth <= 8) {
            // The mask keeps each index inside the palette: 0 to 15 for 4 bits, 0 to 255 for 8.
            for (size_t k = 0; k < n; ++k)
                level.push_back(static_cast<uint8_t>(next() & ((1u << depth) - 1)));
        } else {
            for (size_t k = 0; k < n; ++k) {
                for (unsigned c = 0; c < depth / 8; ++c)
                    level.push_back(next());
                if (depth == 32)
                    level.back() = static_cast<uint8_t>(level.back() % 129); // alpha 0..128
            }
        }
        t.levels.push_back(level);
    }
    if (depth <= 8) {
        const unsigned entries = 1u << depth;
        for (unsigned e = 0; e < entries; ++e) {
            // A raster format with 0x0100 in its pixel bits gets two-byte entries, the others
            // four. Both `ps2NativeChunk` and `ps2ExpectedPixels` work out the entry size from the
            // resulting length.
            if (palette16) {
                t.palette.push_back(next());
                t.palette.push_back(next());
            } else {
                t.palette.push_back(next());
                t.palette.push_back(next());
                t.palette.push_back(next());
                t.palette.push_back(static_cast<uint8_t>(next() % 129));
            }
        }
    }
    return t;
}

} // namespace korvel_test
