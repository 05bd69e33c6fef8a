// Direct3D 8 and 9 TXD files from the storage side.
#include "tests/support/D3dTxdWriter.h"

#include <algorithm>

namespace korvel_test {

namespace {

// Builds Direct3D TXD files in memory for tests and gives the pixels a correct reader should get
// from them. d3dNative picks the table row for a kind and fills a native with seeded pseudo-random
// palette and texel bytes; d3dTxdBytes then serialises a plan of such natives into nested chunks,
// innermost first. d3dExpectedBgra decodes the same stored bytes separately, using the same table
// row and the same row padding, so the two must agree on both. Numbers are written low byte first.
void put32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put16(Bytes& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
// A chunk is a 12-byte header (type, payload size, stamp) and then the payload, so a 4-byte
// payload takes 16 bytes. The size excludes the header, and the payload must be complete before
// the call and must not be `out` itself.
void chunk(Bytes& out, uint32_t type, const Bytes& payload, uint32_t stamp)
{
    put32(out, type);
    put32(out, static_cast<uint32_t>(payload.size()));
    put32(out, stamp);
    out.insert(out.end(), payload.begin(), payload.end());
}
// Writes exactly n bytes: "sky" in a 32-byte field is followed by 29 zeros. Longer text is cut,
// and text of n or more characters leaves no terminating zero.
void fixedText(Bytes& out, const std::string& text, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

struct Random {
    uint32_t state;
    // A linear congruential step modulo 2^32. The top byte is returned because the low bits repeat
    // quickly; the lowest one merely alternates. Seed 0 gives 60 first.
    uint8_t next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<uint8_t>(state >> 24);
    }
};

// A 16-texel side is 1 at level 4 and stays 1 at level 5, where the shift alone would give 0.
unsigned side(unsigned s, unsigned level) { return std::max(1u, s >> level); }

struct KindRow {
    D3dKind kind;
    const char* name;
    uint32_t raster;     // pixel format bits and palette flags
    uint32_t d3d9Format; // Direct3D format (FourCC for DXT)
    unsigned bits;       // stored bits a texel; 0 DXT
    unsigned dxt;        // DXT version
    bool alpha;
};
// Low byte first, the constant spells "DXT" and n becomes the fourth character: '1' gives
// 0x31545844.
constexpr uint32_t fourCC(char n) { return 0x00545844u | uint32_t(uint8_t(n)) << 24; }
const KindRow kindRows[] = {
    {D3dKind::c8888, "C8888", 0x0500, 21, 32, 0, true},
    {D3dKind::c888, "C888", 0x0600, 22, 32, 0, false},
    {D3dKind::c565, "C565", 0x0200, 23, 16, 0, false},
    {D3dKind::c1555, "C1555", 0x0100, 25, 16, 0, true},
    {D3dKind::c555, "C555", 0x0A00, 24, 16, 0, false},
    {D3dKind::c4444, "C4444", 0x0300, 26, 16, 0, true},
    {D3dKind::lum8, "LUM8", 0x0400, 50, 8, 0, false},
    {D3dKind::a8l8, "A8L8", 0x0000, 51, 16, 0, true},
    {D3dKind::pal8, "PAL8", 0x2500, 41, 8, 0, true},
    {D3dKind::pal8c888, "PAL8 C888", 0x2600, 41, 8, 0, false},
    {D3dKind::pal4, "PAL4", 0x4500, 41, 8, 0, true},
    {D3dKind::dxt1, "DXT1", 0x0200, fourCC('1'), 0, 1, false},
    {D3dKind::dxt1alpha, "DXT1 alpha", 0x0100, fourCC('1'), 0, 1, true},
    {D3dKind::dxt2, "DXT2", 0x0300, fourCC('2'), 0, 2, true},
    {D3dKind::dxt3, "DXT3", 0x0300, fourCC('3'), 0, 3, true},
    {D3dKind::dxt4, "DXT4", 0x0300, fourCC('4'), 0, 4, true},
    {D3dKind::dxt5, "DXT5", 0x0300, fourCC('5'), 0, 5, true},
};
// Each D3dKind has a row; a value outside the enum would get the C8888 row.
const KindRow& rowOf(D3dKind kind)
{
    for (const KindRow& row : kindRows)
        if (row.kind == kind)
            return row;
    return kindRows[0];
}

// Repeats the top bits in the freed low bits so that the full range maps to 0..255: the 5-bit
// value 16 becomes 128 | 4 = 132, and 31 becomes 255. One bit needs its own case, since a single
// repeat would turn 1 into 192.
uint8_t widen(unsigned v, unsigned bits)
{
    if (bits == 1)
        return v ? 255 : 0;
    if (bits == 4)
        return static_cast<uint8_t>(v * 17);
    unsigned out = v << (8 - bits);
    return static_cast<uint8_t>(out | out >> bits);
}

} // namespace

Bytes d3dTxdBytes(const D3dTxdPlan& plan)
{
    Bytes children;
    Bytes count;
    put16(count, static_cast<uint16_t>(plan.natives.size()));
    put16(count, plan.deviceId);
    chunk(children, 1, count, plan.stamp);
    for (const D3dNativeSpec& n : plan.natives) {
        Bytes body;
        put32(body, n.platform);
        put32(body, n.filter);
        fixedText(body, n.name, 32);
        fixedText(body, n.mask, 32);
        put32(body, n.rasterFormat);
        put32(body, n.formatField);
        put16(body, n.width);
        put16(body, n.height);
        body.push_back(n.depth);
        // Written as declared, not taken from levels.size(), so a test can make the two disagree.
        body.push_back(n.levelCount);
        body.push_back(n.rasterType);
        body.push_back(n.lastByte);
        // The palette has no size prefix, unlike the levels below; its length has to follow from
        // the raster format.
        body.insert(body.end(), n.palette.begin(), n.palette.end());
        for (const Bytes& level : n.levels) {
            put32(body, static_cast<uint32_t>(level.size()));
            body.insert(body.end(), level.begin(), level.end());
        }
        Bytes native;
        chunk(native, 1, body, n.structStamp);
        // Written even when the payload is empty, as a bare 12-byte header.
        chunk(native, 3, n.extension, n.extensionStamp);
        chunk(children, 0x15, native, n.stamp);
    }
    chunk(children, 3, {}, plan.stamp);
    Bytes file;
    chunk(file, 0x16, children, plan.stamp);
    if (plan.sizeCountsHeader) {
        // Bytes 4..7 of the file hold the dictionary's size. With no natives the children take 16
        // + 12 = 28 bytes, and this stores 40 instead.
        const uint32_t size = static_cast<uint32_t>(children.size() + 12);
        for (int i = 0; i < 4; ++i)
            file[4 + i] = static_cast<uint8_t>(size >> (8 * i));
    }
    // Appended after the dictionary chunk is closed, so its size never includes these bytes.
    file.insert(file.end(), plan.trailing.begin(), plan.trailing.end());
    return file;
}

const char* d3dKindName(D3dKind kind) { return rowOf(kind).name; }

// The same arguments give the same bytes, because palette and texels draw from one generator in a
// fixed order; changing that order changes the content behind every seed. Mask, raster type,
// extension and stamps keep their defaults.
D3dNativeSpec d3dNative(D3dKind kind, uint32_t platform, const std::string& name, uint16_t width, uint16_t height,
                        unsigned levels, uint32_t seed)
{
    const KindRow& row = rowOf(kind);
    Random random{seed};
    D3dNativeSpec n;
    n.platform = platform;
    n.name = name;
    n.width = width;
    n.height = height;
    n.levelCount = static_cast<uint8_t>(levels);
    n.filter = levels > 1 ? 0x1106 : 0x1102;
    // 0x8000 is added only when there is more than one level.
    n.rasterFormat = row.raster | (levels > 1 ? 0x8000 : 0);
    n.depth = static_cast<uint8_t>(row.dxt ? 16 : row.bits);
    // DXT1 alpha gets 8 | 1 = 9 as its last byte here; on any other platform value it gets DXT
    // version 1, with the alpha flag in formatField.
    if (platform == 9) {
        n.formatField = row.d3d9Format;
        n.lastByte = static_cast<uint8_t>((row.dxt ? 8 : 0) | (row.alpha ? 1 : 0));
    } else {
        n.formatField = row.alpha ? 1 : 0;
        n.lastByte = static_cast<uint8_t>(row.dxt);
    }
    const bool palettised = (row.raster & 0x6000) != 0;
    if (palettised) {
        const unsigned entries = kind == D3dKind::pal4 ? 32 : 256;
        // For PAL4 only the first 16 entries (64 bytes) are random. The other 16 are zero and draw
        // nothing from the generator.
        for (unsigned i = 0; i < entries * 4; ++i)
            n.palette.push_back(kind == D3dKind::pal4 && i >= 64 ? 0 : random.next());
    }
    for (unsigned level = 0; level < levels; ++level) {
        const unsigned w = side(width, level), h = side(height, level);
        Bytes bytes;
        if (row.dxt) {
            // Partial blocks count as whole ones: 10 x 5 texels take 3 x 2 blocks, 48 bytes for
            // DXT1 and 96 for the others.
            const unsigned blocks = ((w + 3) / 4) * ((h + 3) / 4);
            bytes.resize(blocks * (row.dxt == 1 ? 8 : 16));
            for (uint8_t& b : bytes)
                b = random.next();
        } else {
            // Rounds the row up to a multiple of 4 bytes: three 16-bit texels take 6 bytes and are
            // stored in 8. The padding stays zero.
            const unsigned pitch = (w * row.bits / 8 + 3) / 4 * 4;
            bytes.assign(size_t(pitch) * h, 0);
            for (unsigned y = 0; y < h; ++y)
                for (unsigned x = 0; x < w * row.bits / 8; ++x)
                    bytes[y * pitch + x] = kind == D3dKind::pal4 ? random.next() % 16 : random.next();
        }
        n.levels.push_back(bytes);
    }
    return n;
}

// `kind` must be the one the native was made with and `level` must exist in it; neither is
// checked. Row padding is skipped, so the result is w * h * 4 bytes.
Bytes d3dExpectedBgra(const D3dNativeSpec& native, D3dKind kind, unsigned level)
{
    const KindRow& row = rowOf(kind);
    if (row.dxt)
        return {};
    const unsigned w = side(native.width, level), h = side(native.height, level);
    const unsigned pitch = (w * row.bits / 8 + 3) / 4 * 4;
    const Bytes& in = native.levels[level];
    Bytes out;
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            const uint8_t* t = &in[y * pitch + x * row.bits / 8];
            const unsigned v16 = row.bits == 16 ? unsigned(t[0] | t[1] << 8) : 0;
            uint8_t r = 0, g = 0, b = 0, a = 255;
            switch (kind) {
            case D3dKind::c8888:
            case D3dKind::c888:
                // The fourth byte of a C888 texel is random in storage, so it must not reach the
                // result.
                b = t[0], g = t[1], r = t[2], a = kind == D3dKind::c888 ? 255 : t[3];
                break;
            case D3dKind::c565:
                r = widen(v16 >> 11, 5), g = widen(v16 >> 5 & 63, 6), b = widen(v16 & 31, 5);
                break;
            case D3dKind::c1555:
            case D3dKind::c555:
                r = widen(v16 >> 10 & 31, 5), g = widen(v16 >> 5 & 31, 5), b = widen(v16 & 31, 5);
                // C555 ignores the top bit, which d3dNative fills at random; C1555 turns it into 0
                // or 255.
                a = kind == D3dKind::c555 ? 255 : widen(v16 >> 15, 1);
                break;
            case D3dKind::c4444:
                a = widen(v16 >> 12, 4), r = widen(v16 >> 8 & 15, 4), g = widen(v16 >> 4 & 15, 4),
                b = widen(v16 & 15, 4);
                break;
            case D3dKind::lum8:
                r = g = b = t[0];
                break;
            case D3dKind::a8l8:
                r = g = b = t[0], a = t[1];
                break;
            default: { // palettes: entries red, green, blue, alpha
                // Both palette sizes use one index byte a texel. An index of 255 reads bytes
                // 1020..1023, the last entry of a 256-colour palette; PAL4 indices stay below 16,
                // within its random entries.
                const uint8_t* e = &native.palette[t[0] * 4];
                r = e[0], g = e[1], b = e[2], a = kind == D3dKind::pal8c888 ? 255 : e[3];
                break;
            }
            }
            out.insert(out.end(), {b, g, r, a});
        }
    return out;
}

} // namespace korvel_test
