// Stories ".chk" files from pixels. The layout written here: the tag "xet",
// the dictionary object at 32 (type 6, raster-record flag), the list head at
// 40, the 80-byte texture records from 48 on, then the raster records, then
// each texture's raster data on a 16-byte boundary.
#include "tests/support/StoriesWriter.h"

#include <algorithm>
#include <stdexcept>

namespace korvel_test {

namespace {

unsigned log2Exact(unsigned v)
{
    unsigned k = 0;
    while ((1u << k) < v)
        ++k;
    if ((1u << k) != v)
        throw std::invalid_argument("swizzled sides must be powers of two");
    return k;
}

// Palettised files keep bits 3 and 4 of every 8-bit index exchanged.
uint8_t exchangeBits3And4(uint8_t v)
{
    uint8_t bit3 = (v >> 3) & 1, bit4 = (v >> 4) & 1;
    return static_cast<uint8_t>((v & ~0x18) | (bit3 << 4) | (bit4 << 3));
}

void putColour(Bytes& out, const ChkColour& c)
{
    putU8(out, c.red);
    putU8(out, c.green);
    putU8(out, c.blue);
    putU8(out, c.alpha);
}

Bytes rasterData(const ChkTexture& t)
{
    if (t.rawData)
        return *t.rawData;
    Bytes out;
    if (t.depth > 31) {
        size_t n = static_cast<size_t>(t.width()) * t.height();
        if (t.pixels.size() != n)
            throw std::invalid_argument("a true-colour texture needs width x height pixels");
        std::vector<uint32_t> words(n);
        for (size_t i = 0; i < n; ++i) {
            const ChkColour& c = t.pixels[i];
            words[i] = c.red | (c.green << 8) | (c.blue << 16) | (static_cast<uint32_t>(c.alpha) << 24);
        }
        if (t.swizzleMask != 0)
            words = swizzle32(words, t.width(), t.height());
        for (uint32_t w : words)
            putU32(out, w);
        return out;
    }
    if (t.depth != 4 && t.depth != 8)
        throw std::invalid_argument("palettised textures are 4 or 8 bits deep; give other depths as raw data");
    for (unsigned i = 0; i < chkStoredLevels(t); ++i) {
        unsigned n = chkLevelIndexCount(t, i);
        std::vector<uint8_t> indices = i < t.levels.size() ? t.levels[i] : std::vector<uint8_t>();
        if (indices.size() != n)
            throw std::invalid_argument("level " + std::to_string(i) + " needs " + std::to_string(n) + " indices");
        if (chkLevelSwizzled(t, i))
            indices = swizzle8(indices, t.width() >> i, t.height() >> i);
        if (t.depth == 8) {
            for (uint8_t v : indices)
                putU8(out, exchangeBits3And4(v));
        } else {
            for (size_t j = 0; j < indices.size(); j += 2)
                putU8(out, static_cast<uint8_t>((indices[j] & 15) | (indices[j + 1] << 4)));
        }
    }
    if (t.palette.size() != (1u << t.depth))
        throw std::invalid_argument("the palette needs 2^depth entries");
    for (const ChkColour& c : t.palette)
        putColour(out, c);
    return out;
}

// A small xorshift generator: patterns that differ from pixel to pixel, so a
// misplaced pixel shows.
struct Pattern {
    explicit Pattern(unsigned seed) : state(seed * 2654435761u + 0x9E3779B9u) {}
    uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    uint32_t state;
};

ChkColour randomColour(Pattern& pattern, bool opaque)
{
    uint32_t r = pattern.next();
    return ChkColour{static_cast<uint8_t>(r), static_cast<uint8_t>(r >> 8), static_cast<uint8_t>(r >> 16),
                     static_cast<uint8_t>(opaque ? 128 : (r >> 24) % 129)};
}

} // namespace

uint32_t chkRasterInfo(const ChkTexture& t)
{
    if (t.rasterInfo)
        return *t.rasterInfo;
    return (t.widthBits & 63) | ((t.heightBits & 63) << 6) | ((t.depth & 63) << 12) | ((t.levelCount & 15) << 20) |
           ((t.swizzleMask & 255) << 24);
}

unsigned chkStoredLevels(const ChkTexture& t) { return t.levelCount > 1 ? t.levelCount : 1; }

unsigned chkLevelIndexCount(const ChkTexture& t, unsigned level)
{
    uint64_t levelZero = static_cast<uint64_t>(t.width()) * t.height() * t.depth / 8;
    uint64_t bytes = levelZero >> (2 * level);
    return static_cast<unsigned>(t.depth == 4 ? bytes * 2 : bytes);
}

bool chkLevelSwizzled(const ChkTexture& t, unsigned level)
{
    if (level >= t.levelCount)
        return false;
    for (unsigned i = 0; i <= level; ++i)
        if (!((t.swizzleMask >> i) & 1))
            return false;
    return (t.width() >> level) >= 16 && (t.height() >> level) >= 4;
}

std::vector<uint32_t> swizzle32(const std::vector<uint32_t>& rows, unsigned width, unsigned height)
{
    unsigned xBits = log2Exact(width), yBits = log2Exact(height);
    std::vector<uint32_t> stored(rows.size());
    // Stored position k is made of runs of coordinate bits, lowest first: a
    // run of x bits, then of y bits, each run one bit longer than the one
    // before it (2, 3, 4, ...) while the coordinate has bits left; a side of
    // 1 has none. Undo this: take k apart into x and y.
    for (uint32_t k = 0; k < stored.size(); ++k) {
        unsigned x = 0, y = 0, xDone = 0, yDone = 0, bit = 0, run = 2;
        while (xDone < xBits || yDone < yBits) {
            if (xDone < xBits) {
                unsigned n = std::min(run, xBits - xDone);
                for (unsigned i = 0; i < n; ++i)
                    x |= ((k >> bit++) & 1u) << xDone++;
                run = n + 1;
            }
            if (yDone < yBits) {
                unsigned n = std::min(run, yBits - yDone);
                for (unsigned i = 0; i < n; ++i)
                    y |= ((k >> bit++) & 1u) << yDone++;
                run = n + 1;
            }
        }
        stored[k] = rows[static_cast<size_t>(y) * width + x];
    }
    return stored;
}

std::vector<uint8_t> swizzle8(const std::vector<uint8_t>& rows, unsigned width, unsigned height)
{
    if (width < 16 || height < 4)
        throw std::invalid_argument("the 8-bit block layout needs at least 16 x 4 pixels");
    log2Exact(width);
    log2Exact(height);
    std::vector<uint8_t> stored(rows.size());
    size_t bandBytes = static_cast<size_t>(width) * 16;
    size_t pairBytes = static_cast<size_t>(width) * 2;
    // The image lies in bands of 16 rows. A band is eight groups of
    // 2 x width bytes; group g covers rows 4 * (g / 2) + g % 2 and the row two
    // below it, as 32-byte blocks of 16 columns each. A block is eight 4-byte
    // words: in a word, byte bit 0 picks the lower of the two rows and byte
    // bit 1 the right half (columns 8..15) of the block; the word number is
    // the column within the half, except that rows 2 to 5 of every eight
    // rotate the words by four.
    for (size_t k = 0; k < stored.size(); ++k) {
        size_t band = k / bandBytes, inBand = k % bandBytes;
        size_t group = inBand / pairBytes, inGroup = inBand % pairBytes;
        size_t block = inGroup / 32, inBlock = inGroup % 32;
        unsigned word = static_cast<unsigned>(inBlock / 4), byte = static_cast<unsigned>(inBlock % 4);
        size_t y = band * 16 + (group / 2) * 4 + group % 2 + 2 * (byte & 1);
        unsigned rowInEight = static_cast<unsigned>(y % 8);
        unsigned rotation = rowInEight >= 2 && rowInEight <= 5 ? 4 : 0;
        size_t x = block * 16 + 8 * ((byte >> 1) & 1) + ((word + 8 - rotation) % 8);
        stored[k] = rows[y * width + x];
    }
    return stored;
}

Bytes chkExpectedPixels(const ChkTexture& t)
{
    Bytes out;
    auto put = [&out](const ChkColour& c) {
        unsigned alpha = c.alpha * 255u / 128u; // half scale: 128 is opaque
        putU8(out, c.blue);
        putU8(out, c.green);
        putU8(out, c.red);
        putU8(out, static_cast<uint8_t>(alpha > 255 ? 255 : alpha));
    };
    if (t.depth > 31) {
        for (const ChkColour& c : t.pixels)
            put(c);
        return out;
    }
    for (unsigned i = 0; i < chkStoredLevels(t) && i < t.levels.size(); ++i)
        for (uint8_t index : t.levels[i])
            put(t.palette.at(index));
    return out;
}

std::vector<uint32_t> chkExpectedLevelSizes(const ChkTexture& t)
{
    std::vector<uint32_t> sizes;
    if (t.depth > 31) {
        uint32_t bytes = (t.width() & 0xFFFF) * (t.height() & 0xFFFF) * 4;
        if (bytes)
            sizes.push_back(bytes);
        return sizes;
    }
    for (unsigned i = 0; i < t.levelCount && chkLevelIndexCount(t, i) != 0; ++i)
        sizes.push_back(chkLevelIndexCount(t, i) * 4);
    return sizes;
}

Bytes writeChk(const ChkFile& file, ChkLayout* layout)
{
    ChkLayout where;
    size_t count = file.textures.size();
    uint32_t recordBase = 48;
    for (size_t i = 0; i < count; ++i) {
        size_t slot = file.recordsBackwards ? count - 1 - i : i;
        where.records.push_back(static_cast<uint32_t>(recordBase + 80 * slot));
    }
    uint32_t position = static_cast<uint32_t>(recordBase + 80 * count);
    std::vector<uint32_t> named; // what each texture record names
    for (size_t i = 0; i < count; ++i) {
        named.push_back(position);
        if (file.rasterRecordFlag)
            position += 8; // the 8 bytes the flag steps over
        where.rasterRecords.push_back(position);
        position += 8;
    }
    std::vector<Bytes> data;
    for (const ChkTexture& t : file.textures) {
        position = (position + 15) & ~15u;
        where.rasterData.push_back(position);
        data.push_back(rasterData(t));
        position += static_cast<uint32_t>(data.back().size());
    }

    Bytes out(position, 0);
    out[0] = 'x';
    out[1] = 'e';
    out[2] = 't';
    out[32] = 6;
    out[33] = file.rasterRecordFlag ? 1 : 0;
    auto put32 = [&out](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    auto linkOf = [&where](size_t i) { return where.records[i] + 8; };
    // The list is a ring through the head at 40: first link word backwards,
    // second forwards.
    put32(40, count ? linkOf(count - 1) : 40);
    put32(44, count ? linkOf(0) : 40);
    for (size_t i = 0; i < count; ++i) {
        const ChkTexture& t = file.textures[i];
        uint32_t record = where.records[i];
        put32(record, named[i]);
        put32(record + 8, i > 0 ? linkOf(i - 1) : 40);
        put32(record + 12, i + 1 < count ? linkOf(i + 1) : 40);
        for (size_t j = 0; j < t.name.size() && j < 64; ++j)
            out[record + 16 + j] = static_cast<uint8_t>(t.name[j]);
        if (file.rasterRecordFlag)
            for (int j = 0; j < 8; ++j)
                out[named[i] + j] = 0xEE;
        put32(where.rasterRecords[i], where.rasterData[i]);
        put32(where.rasterRecords[i] + 4, chkRasterInfo(t));
        std::copy(data[i].begin(), data[i].end(), out.begin() + where.rasterData[i]);
    }
    if (layout)
        *layout = where;
    return out;
}

ChkTexture trueColourTexture(const std::string& name, unsigned widthBits, unsigned heightBits, bool swizzled,
                             unsigned seed, bool opaque)
{
    ChkTexture t;
    t.name = name;
    t.widthBits = widthBits;
    t.heightBits = heightBits;
    t.depth = 32;
    t.swizzleMask = swizzled ? 1 : 0;
    Pattern pattern(seed);
    t.pixels.resize(static_cast<size_t>(t.width()) * t.height());
    for (ChkColour& c : t.pixels)
        c = randomColour(pattern, opaque);
    return t;
}

ChkTexture palettisedTexture(const std::string& name, unsigned widthBits, unsigned heightBits, unsigned depth,
                             unsigned levelCount, unsigned swizzleMask, unsigned seed)
{
    ChkTexture t;
    t.name = name;
    t.widthBits = widthBits;
    t.heightBits = heightBits;
    t.depth = depth;
    t.levelCount = levelCount;
    t.swizzleMask = swizzleMask;
    Pattern pattern(seed);
    t.palette.resize(1u << depth);
    for (ChkColour& c : t.palette)
        c = randomColour(pattern, false);
    for (unsigned i = 0; i < chkStoredLevels(t); ++i) {
        std::vector<uint8_t> indices(chkLevelIndexCount(t, i));
        for (uint8_t& v : indices)
            v = static_cast<uint8_t>(pattern.next() & ((1u << depth) - 1));
        t.levels.push_back(indices);
    }
    return t;
}

ChkFile chkSample()
{
    ChkFile file;
    file.rasterRecordFlag = true;
    file.textures.push_back(trueColourTexture("brick", 4, 4, true, 1));
    file.textures.push_back(palettisedTexture("sign", 5, 4, 8, 3, 0x3, 2));
    file.textures.push_back(palettisedTexture("grass", 4, 4, 4, 2, 0x1, 3));
    return file;
}

} // namespace korvel_test
