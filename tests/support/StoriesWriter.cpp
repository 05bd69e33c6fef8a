// Stories ".chk" files from pixels. The layout written here: the tag "xet",
// the dictionary object at 32 (type 6, sub-type), the list head at 40, the
// 80-byte texture records from 48 on, then the raster records, then each
// texture's raster data on a 16-byte boundary, then (if asked for) the
// relocation table that lists every pointer field.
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

// PS2 files keep bits 3 and 4 of every 8-bit index exchanged.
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

uint32_t colourWord(const ChkColour& c)
{
    return c.red | (c.green << 8) | (c.blue << 16) | (static_cast<uint32_t>(c.alpha) << 24);
}

bool isPsp(ChkRecord record) { return record == ChkRecord::psp; }

// The pixels of level `level` within a texture's pixel or index list: where
// they start.
size_t levelStart(const ChkTexture& t, unsigned level, ChkRecord record)
{
    size_t start = 0;
    for (unsigned i = 0; i < level; ++i)
        start += chkLevelPixelCount(t, i, record);
    return start;
}

unsigned levelsWritten(const ChkTexture& t, ChkRecord record)
{
    unsigned stored = chkStoredLevels(t, record);
    return t.levelsStored ? std::min(*t.levelsStored, stored) : stored;
}

const std::vector<uint8_t>& levelIndices(const ChkTexture& t, unsigned level)
{
    if (level >= t.levels.size())
        throw std::invalid_argument("level " + std::to_string(level) + " has no indices");
    return t.levels[level];
}

Bytes ps2RasterData(const ChkTexture& t)
{
    Bytes out;
    unsigned levels = levelsWritten(t, ChkRecord::ps2Short);
    if (t.depth > 31) {
        if (t.pixels.size() < levelStart(t, levels, ChkRecord::ps2Short))
            throw std::invalid_argument("a true-colour texture needs the pixels of every level");
        for (unsigned i = 0; i < levels; ++i) {
            size_t start = levelStart(t, i, ChkRecord::ps2Short);
            std::vector<uint32_t> words(chkLevelPixelCount(t, i));
            for (size_t p = 0; p < words.size(); ++p)
                words[p] = colourWord(t.pixels[start + p]);
            if (chkLevelSwizzled(t, i))
                words = swizzle32(words, t.width() >> i, t.height() >> i);
            for (uint32_t w : words)
                putU32(out, w);
        }
        return out;
    }
    if (t.depth != 4 && t.depth != 8)
        throw std::invalid_argument("palettised textures are 4 or 8 bits deep; give other depths as raw data");
    for (unsigned i = 0; i < levels; ++i) {
        unsigned n = chkLevelPixelCount(t, i);
        std::vector<uint8_t> indices = levelIndices(t, i);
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

// PSP rows are at least 16 bytes; the padding holds a marker value, so a
// reader that keeps it shows.
constexpr uint8_t rowPadding = 0x5A;

Bytes pspRasterData(const ChkTexture& t)
{
    if (t.depth != 4 && t.depth != 8 && t.depth != 32)
        throw std::invalid_argument("PSP textures are 4, 8 or 32 bits deep; give other depths as raw data");
    Bytes out;
    unsigned levels = levelsWritten(t, ChkRecord::psp);
    for (unsigned i = 0; i < levels; ++i) {
        unsigned w = t.width() >> i, h = t.height() >> i;
        unsigned rowBytes = (w * t.depth + 7) / 8;
        unsigned pitch = std::max(rowBytes, 16u);
        Bytes rows(static_cast<size_t>(pitch) * h, rowPadding);
        size_t start = levelStart(t, i, ChkRecord::psp);
        for (unsigned y = 0; y < h; ++y) {
            uint8_t* row = rows.data() + static_cast<size_t>(y) * pitch;
            if (t.depth == 32) {
                for (unsigned x = 0; x < w; ++x) {
                    const ChkColour& c = t.pixels.at(start + static_cast<size_t>(y) * w + x);
                    row[4 * x] = c.red, row[4 * x + 1] = c.green, row[4 * x + 2] = c.blue, row[4 * x + 3] = c.alpha;
                }
                continue;
            }
            const std::vector<uint8_t>& indices = levelIndices(t, i);
            if (indices.size() != static_cast<size_t>(w) * h)
                throw std::invalid_argument("PSP level " + std::to_string(i) + " needs width x height indices");
            for (unsigned x = 0; x < w; ++x) {
                uint8_t v = indices[static_cast<size_t>(y) * w + x];
                if (t.depth == 8)
                    row[x] = v;
                else if (x % 2 == 0) // the left pixel in the low nibble
                    row[x / 2] = static_cast<uint8_t>((row[x / 2] & 0xF0) | (v & 15));
                else
                    row[x / 2] = static_cast<uint8_t>((row[x / 2] & 0x0F) | (v << 4));
            }
        }
        if (t.tiled)
            rows = pspTile(rows, pitch, h);
        out.insert(out.end(), rows.begin(), rows.end());
    }
    if (t.depth != 32) {
        if (t.palette.size() != (1u << t.depth))
            throw std::invalid_argument("the palette needs 2^depth entries");
        for (const ChkColour& c : t.palette) // plain order, alpha as stored
            putColour(out, c);
    }
    return out;
}

Bytes rasterData(const ChkTexture& t, ChkRecord record)
{
    if (t.rawData)
        return *t.rawData;
    return isPsp(record) ? pspRasterData(t) : ps2RasterData(t);
}

uint8_t formatCode(unsigned depth) { return depth == 4 ? 0x45 : depth == 8 ? 0x25 : 0x05; }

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

ChkColour randomColour(Pattern& pattern, bool opaque, ChkRecord record)
{
    uint32_t r = pattern.next();
    uint8_t alpha = isPsp(record) ? static_cast<uint8_t>(opaque ? 255 : r >> 24)
                                  : static_cast<uint8_t>(opaque ? 128 : (r >> 24) % 129);
    return ChkColour{static_cast<uint8_t>(r), static_cast<uint8_t>(r >> 8), static_cast<uint8_t>(r >> 16), alpha};
}

} // namespace

uint32_t chkRasterInfo(const ChkTexture& t)
{
    if (t.rasterInfo)
        return *t.rasterInfo;
    if (t.mirroredWord)
        return (t.swizzleMask & 255) | ((t.levelCount & 15) << 8) | ((t.depth & 63) << 14) |
               ((t.heightBits & 63) << 20) | ((t.widthBits & 63) << 26);
    return (t.widthBits & 63) | ((t.heightBits & 63) << 6) | ((t.depth & 63) << 12) | ((t.levelCount & 15) << 20) |
           ((t.swizzleMask & 255) << 24);
}

unsigned chkStoredLevels(const ChkTexture& t, ChkRecord record)
{
    unsigned named = t.levelCount > 1 ? t.levelCount : 1;
    if (!isPsp(record))
        return named;
    unsigned levels = 0; // PSP chains end where a side would reach 0
    while (levels < named && (t.width() >> levels) != 0 && (t.height() >> levels) != 0)
        ++levels;
    return levels;
}

unsigned chkLevelPixelCount(const ChkTexture& t, unsigned level, ChkRecord record)
{
    if (isPsp(record))
        return (t.width() >> level) * (t.height() >> level);
    // A side of 2^16 or more is 0 to the reader: no pixels.
    uint64_t width = t.width() & 0xFFFF, height = t.height() & 0xFFFF;
    if (t.depth > 31)
        return static_cast<unsigned>((width * height) >> (2 * level));
    uint64_t levelZero = width * height * t.depth / 8;
    uint64_t bytes = levelZero >> (2 * level);
    return static_cast<unsigned>(t.depth == 4 ? bytes * 2 : bytes);
}

bool chkPspLevelWhole(const ChkTexture& t, unsigned level)
{
    unsigned width = t.width() >> level, height = t.height() >> level;
    unsigned rowBytes = (width * t.depth + 7) / 8;
    return !t.tiled || height >= 8 || rowBytes <= 16;
}

bool chkLevelSwizzled(const ChkTexture& t, unsigned level)
{
    if (level >= chkStoredLevels(t) || !((t.swizzleMask >> level) & 1))
        return false;
    unsigned w = t.width() >> level, h = t.height() >> level;
    if (t.depth > 31)
        return w >= 1 && h >= 1 && static_cast<uint64_t>(w) * h == chkLevelPixelCount(t, level);
    return w >= 16 && h >= 4;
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

Bytes pspTile(const Bytes& rows, unsigned pitch, unsigned height)
{
    if (pitch % 16 != 0 || rows.size() != static_cast<size_t>(pitch) * height)
        throw std::invalid_argument("PSP tiles need rows of a multiple of 16 bytes");
    // Stored byte k lies in tile t = k / 128; tiles run left to right across
    // pitch / 16 columns, then down; inside a tile, 8 rows of 16 bytes one
    // after another. A level under 8 rows is laid out as if padded to 8 and
    // keeps only its first pitch x height stored bytes.
    unsigned paddedRows = std::max(height, 8u);
    size_t tilesAcross = pitch / 16;
    Bytes stored(static_cast<size_t>(pitch) * paddedRows);
    for (size_t k = 0; k < stored.size(); ++k) {
        size_t tile = k / 128, inTile = k % 128;
        size_t row = 8 * (tile / tilesAcross) + inTile / 16;
        size_t column = 16 * (tile % tilesAcross) + inTile % 16;
        stored[k] = row < height ? rows[row * pitch + column] : rowPadding;
    }
    stored.resize(rows.size());
    return stored;
}

Bytes chkExpectedPixels(const ChkTexture& t, ChkRecord record)
{
    Bytes out;
    bool psp = isPsp(record);
    auto put = [&out, psp](const ChkColour& c) {
        unsigned alpha = psp ? c.alpha : c.alpha * 255u / 128u; // PS2: half scale, 128 is opaque
        putU8(out, c.blue);
        putU8(out, c.green);
        putU8(out, c.red);
        putU8(out, static_cast<uint8_t>(alpha > 255 ? 255 : alpha));
    };
    std::vector<uint32_t> sizes = chkExpectedLevelSizes(t, record);
    // PS2 palettised rasters with a level field of 0 still expand level 0.
    unsigned levels = static_cast<unsigned>(sizes.size());
    if (!psp && t.depth <= 31 && levels == 0 && !t.levels.empty())
        levels = 1;
    for (unsigned i = 0; i < levels; ++i) {
        size_t start = levelStart(t, i, record), n = chkLevelPixelCount(t, i, record);
        for (size_t p = 0; p < n; ++p)
            put(t.depth > 31 ? t.pixels.at(start + p) : t.palette.at(levelIndices(t, i).at(p)));
    }
    return out;
}

std::vector<uint32_t> chkExpectedLevelSizes(const ChkTexture& t, ChkRecord record)
{
    std::vector<uint32_t> sizes;
    unsigned named = t.depth > 31 || isPsp(record) ? chkStoredLevels(t, record) : t.levelCount;
    named = std::min(named, levelsWritten(t, record));
    for (unsigned i = 0; i < named && chkLevelPixelCount(t, i, record) != 0; ++i) {
        if (isPsp(record) && !chkPspLevelWhole(t, i))
            break;
        sizes.push_back(chkLevelPixelCount(t, i, record) * 4);
    }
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
    bool flagged = file.record == ChkRecord::ps2Short && file.rasterRecordFlag;
    unsigned recordBytes = file.record == ChkRecord::ps2Short ? 8 : 16;
    std::vector<uint32_t> named; // what each texture record names
    for (size_t i = 0; i < count; ++i) {
        named.push_back(position);
        if (flagged)
            position += 8; // the filler before the record
        where.rasterRecords.push_back(position);
        position += recordBytes;
    }
    std::vector<Bytes> data;
    for (const ChkTexture& t : file.textures) {
        position = (position + 15) & ~15u;
        where.rasterData.push_back(position);
        data.push_back(rasterData(t, file.record));
        position += static_cast<uint32_t>(data.back().size());
    }

    // Every pointer field, for the relocation table.
    std::vector<uint32_t>& pointers = where.relocations;
    if (file.relocationTable) {
        pointers.push_back(40);
        pointers.push_back(44);
        for (size_t i = 0; i < count; ++i)
            for (uint32_t field : {0u, 4u, 8u, 12u})
                pointers.push_back(where.records[i] + field);
        unsigned dataField = file.record == ChkRecord::ps2Short ? 0 : file.record == ChkRecord::ps2Long ? 8 : 4;
        for (size_t i = 0; i < count; ++i)
            pointers.push_back(where.rasterRecords[i] + dataField);
        std::sort(pointers.begin(), pointers.end());
        position = (position + 3) & ~3u;
        where.relocationTable = position;
        position += static_cast<uint32_t>(4 * pointers.size());
    }

    Bytes out(position, 0);
    out[0] = 'x';
    out[1] = 'e';
    out[2] = 't';
    out[32] = 6;
    uint8_t subType = file.record == ChkRecord::ps2Long ? 0x86 : file.record == ChkRecord::psp ? 0x01
                      : file.rasterRecordFlag                  ? 1
                                                               : 0;
    out[33] = file.subType ? *file.subType : subType;
    auto put16 = [&out](size_t at, uint32_t v) {
        out[at] = static_cast<uint8_t>(v);
        out[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto put32 = [&out](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    if (file.relocationTable) {
        put32(8, position);                 // end of the logical file
        put32(12, where.relocationTable);   // end of the data
        put32(16, where.relocationTable);
        put32(20, static_cast<uint32_t>(pointers.size()));
        for (size_t i = 0; i < pointers.size(); ++i)
            put32(where.relocationTable + 4 * i, pointers[i]);
    }
    auto linkOf = [&where](size_t i) { return where.records[i] + 8; };
    // The list is a ring through the head at 40: first link word backwards,
    // second forwards.
    put32(40, count ? linkOf(count - 1) : 40);
    put32(44, count ? linkOf(0) : 40);
    for (size_t i = 0; i < count; ++i) {
        const ChkTexture& t = file.textures[i];
        uint32_t record = where.records[i];
        put32(record, named[i]);
        if (file.relocationTable)
            put32(record + 4, 32); // back to the dictionary object
        put32(record + 8, i > 0 ? linkOf(i - 1) : 40);
        put32(record + 12, i + 1 < count ? linkOf(i + 1) : 40);
        for (size_t j = 0; j < t.name.size() && j < 64; ++j)
            out[record + 16 + j] = static_cast<uint8_t>(t.name[j]);
        uint32_t raster = where.rasterRecords[i];
        switch (file.record) {
        case ChkRecord::ps2Short:
            if (flagged)
                for (int j = 0; j < 8; ++j)
                    out[named[i] + j] = 0xEE;
            put32(raster, where.rasterData[i]);
            put32(raster + 4, chkRasterInfo(t));
            break;
        case ChkRecord::ps2Long:
            if (t.depth == 4 || t.depth == 8) {
                put16(raster + 4, t.width() * t.depth / 8);
                put16(raster + 6, formatCode(t.depth));
            }
            put32(raster + 8, where.rasterData[i]);
            put32(raster + 12, chkRasterInfo(t));
            break;
        case ChkRecord::psp: {
            put32(raster + 4, where.rasterData[i]);
            uint16_t row = t.rowField ? *t.rowField : t.tiled ? static_cast<uint16_t>(t.width() * t.depth / 8) : 0;
            put16(raster + 8, row);
            out[raster + 10] = static_cast<uint8_t>(t.widthBits);
            out[raster + 11] = static_cast<uint8_t>(t.heightBits);
            out[raster + 12] = static_cast<uint8_t>(t.depth);
            out[raster + 13] = static_cast<uint8_t>(t.levelCount);
            out[raster + 14] = file.pspGame;
            out[raster + 15] = formatCode(t.depth);
            break;
        }
        }
        std::copy(data[i].begin(), data[i].end(), out.begin() + where.rasterData[i]);
    }
    if (layout)
        *layout = where;
    return out;
}

ChkTexture trueColourTexture(const std::string& name, unsigned widthBits, unsigned heightBits, bool swizzled,
                             unsigned seed, bool opaque, unsigned levelCount, ChkRecord record)
{
    ChkTexture t;
    t.name = name;
    t.widthBits = widthBits;
    t.heightBits = heightBits;
    t.depth = 32;
    t.levelCount = levelCount;
    t.swizzleMask = swizzled ? (1u << chkStoredLevels(t, record)) - 1 : 0;
    Pattern pattern(seed);
    t.pixels.resize(levelStart(t, chkStoredLevels(t, record), record));
    for (ChkColour& c : t.pixels)
        c = randomColour(pattern, opaque, record);
    return t;
}

ChkTexture palettisedTexture(const std::string& name, unsigned widthBits, unsigned heightBits, unsigned depth,
                             unsigned levelCount, unsigned swizzleMask, unsigned seed, ChkRecord record)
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
        c = randomColour(pattern, false, record);
    for (unsigned i = 0; i < chkStoredLevels(t, record); ++i) {
        std::vector<uint8_t> indices(chkLevelPixelCount(t, i, record));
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

ChkFile chkPspSample()
{
    ChkFile file;
    file.record = ChkRecord::psp;
    file.relocationTable = true;
    file.pspGame = 4;
    file.textures.push_back(palettisedTexture("road", 6, 4, 4, 3, 0, 4, ChkRecord::psp));
    file.textures.push_back(palettisedTexture("poster", 5, 5, 8, 2, 0, 5, ChkRecord::psp));
    file.textures.push_back(trueColourTexture("sky", 3, 3, false, 6, false, 1, ChkRecord::psp));
    return file;
}

} // namespace korvel_test
