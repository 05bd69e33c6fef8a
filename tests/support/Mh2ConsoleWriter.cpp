// Console Manhunt 2 dictionaries from pixels. The frame: a 48-byte header,
// then per texture its record and its data on 16-byte (PS2, PSP) or 32-byte
// (Wii) boundaries, zero gaps, and the relocation table straight after the
// last object, ending the file. Records chain in list order, the list closed
// through the header's "first" field at 0x24.
#include "tests/support/Mh2ConsoleWriter.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "tests/support/TestImages.h"
#include "tests/support/ZlibReference.h"

namespace korvel_test {

namespace {

constexpr uint32_t headerSize = 48;
// The header's words at 0x24 and 0x28 mirror a record's first two words, next and previous. The
// header can therefore stand as the node that closes the ring in both directions.
constexpr uint32_t listHead = 0x24;

// The file as it grows, in the frame's byte order.
class FrameWriter {
public:
    // The header's space is reserved at once, so each offset that place returns is already a final
    // file offset. finish fills the header in at the end.
    FrameWriter(bool bigEndian, uint32_t alignment) : bigEndian(bigEndian), alignment(alignment), file(headerSize, 0) {}

    // Pads with zeros up to the alignment, appends the object and returns where it starts. The
    // first object lands at 48 with alignment 16 and at 64 with alignment 32.
    uint32_t place(const Bytes& object)
    {
        while (file.size() % alignment)
            file.push_back(0);
        const uint32_t at = static_cast<uint32_t>(file.size());
        file.insert(file.end(), object.begin(), object.end());
        return at;
    }
    // Overwrites four bytes that must already exist in the file; it never grows it. The value 0x24
    // becomes 24 00 00 00 in a little-endian frame and 00 00 00 24 in a big-endian one.
    void store(uint32_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<uint8_t>(bigEndian ? v >> (24 - 8 * i) : v >> (8 * i));
    }
    // A pointer field the game relocates.
    void pointer(uint32_t at, uint32_t v)
    {
        store(at, v);
        // The table lists the positions of pointer fields, not the offsets stored in them.
        relocations.push_back(at);
    }
    // Chains the records in list order, writes the relocation table and the
    // header.
    Bytes finish(const char* magic, const std::vector<uint32_t>& records, bool littleEndianCount, uint32_t* tableAt)
    {
        // Call this once, after the last place: the table must follow the last object, and the
        // link fields are added to relocations on each call.
        const size_t n = records.size();
        for (size_t i = 0; i < n; ++i) {
            // With records at 48 and 400, the first gets next 400 and previous 0x24, and the
            // second gets next 0x24 and previous 48. A lone record points to the header both ways.
            pointer(records[i], i + 1 < n ? records[i + 1] : listHead);
            pointer(records[i] + 4, i > 0 ? records[i - 1] : listHead);
        }
        std::vector<uint32_t> table = relocations;
        // The header's first and last fields are pointers too, but they are written with plain
        // store below, so their positions are added here by hand.
        table.push_back(0x24);
        table.push_back(0x28);
        // Fields were noted in the order they were written, with the links last. Sorting puts the
        // table in ascending file order whichever way the textures were placed.
        std::sort(table.begin(), table.end());
        const uint32_t at = static_cast<uint32_t>(file.size());
        file.resize(file.size() + 4 * table.size());
        for (size_t i = 0; i < table.size(); ++i)
            store(at + 4 * static_cast<uint32_t>(i), table[i]);
        std::memcpy(file.data(), magic, 4);
        store(0x04, 1);
        // The size is taken after the resize above, so it includes the relocation table.
        store(0x08, static_cast<uint32_t>(file.size()));
        store(0x0C, at);
        store(0x10, at);
        store(0x14, static_cast<uint32_t>(table.size()));
        store(0x20, static_cast<uint32_t>(n));
        // Replaces the count just stored with a little-endian one, whatever the frame's order. A
        // count of 3 then reads 03 00 00 00 inside an otherwise big-endian header.
        if (littleEndianCount)
            for (int i = 0; i < 4; ++i)
                file[0x20 + i] = static_cast<uint8_t>(n >> (8 * i));
        // With no records, both ends point at the header's own node, which is how an empty ring
        // looks.
        store(0x24, n ? records.front() : listHead);
        store(0x28, n ? records.back() : listHead);
        if (tableAt)
            *tableAt = at;
        return file;
    }

    bool bigEndian;
    uint32_t alignment;
    Bytes file;
    std::vector<uint32_t> relocations;
};

// The free store functions work on a record or header still held in its own buffer, at offsets
// relative to that buffer. The four bytes must already be there.
void storeLE(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void storeBE(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
void storeBE16(Bytes& b, size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}

// A name, its zero, then stale bytes such as the game's tools left behind.
void putName(Bytes& record, uint32_t at, uint32_t field, const std::string& name)
{
    static const char stale[] = "\0C:/mh2/art/stale/path.bmp\0old";
    // A name as long as the field, or longer, is cut to fill it and gets no terminating zero.
    const size_t n = std::min<size_t>(name.size(), field);
    std::memcpy(&record[at], name.data(), n);
    // The index restarts where the name ends and wraps around the filler, so the whole field is
    // covered. The size is reduced by one to leave out the literal's own terminator.
    for (size_t i = n; i < field; ++i)
        record[at + i] = static_cast<uint8_t>(stale[(i - n) % (sizeof stale - 1)]);
    if (n < field)
        record[at + n] = 0;
}

// There is no clamp to one pixel: a side of 8 at level 4 gives 0, which storedLevel rejects. The
// Wii images further down clamp their sides instead.
uint32_t levelSide(uint32_t side, unsigned level) { return side >> level; }

} // namespace

// ---- PS2 and PSP ----

uint32_t mh2ConsoleMinRow(Mh2Console console) { return console == Mh2Console::ps2 ? 8 : 16; }

// A pitch set on the texture wins unchecked. Otherwise it is the row's bytes rounded up, with a
// console minimum for palette images: 8 pixels of 4 bits need 4 bytes, giving 8 on PS2 and 16 on
// PSP.
uint32_t mh2ConsolePitch(const Mh2ConsoleTexture& t, Mh2Console console)
{
    if (t.pitch)
        return *t.pitch;
    const uint32_t natural = (t.width * t.depth + 7) / 8;
    return t.depth == 32 ? natural : std::max(natural, mh2ConsoleMinRow(console));
}

void ps2SwizzledElementSource(uint32_t k, uint32_t width, uint32_t& x, uint32_t& y)
{
    // Stored element k = 4 (Y W/2 + X) + e; undo the 16 x 16 block
    // arrangement of the GS's 8-bit view of 32-bit memory.
    const uint32_t e = k % 4, p = k / 4, X = p % (width / 2), Y = p / (width / 2);
    // Stored rows come in groups of eight that cover 16 image rows. c picks the band of four rows
    // within the block, and r the row within that band.
    const uint32_t c = (Y % 8) / 2;
    const uint32_t r = 2 * (e % 2) + Y % 2;
    // Pixels shift sideways by 4 in every other band, and the other way round in the lower two
    // rows of a band. At width 16, elements 0 to 3 come from (0,0), (4,2), (8,0) and (12,2).
    const uint32_t s = (c % 2) ^ (r / 2);
    y = 16 * (Y / 8) + 4 * c + r;
    x = 16 * (X / 8) + 8 * (e / 2) + (X % 8 + 4 * s) % 8;
}

void pspTiledByteSource(uint32_t offset, uint32_t pitch, uint32_t& row, uint32_t& column)
{
    // A tile holds 16 bytes by 8 rows, which makes 128. With a pitch of 32, offset 144 is byte 16
    // of tile 1, so it comes from row 1, column 16. The pitch divides here and must be at least
    // 16.
    const uint32_t tile = offset / 128, inTile = offset % 128, tilesPerRow = pitch / 16;
    row = (tile / tilesPerRow) * 8 + inTile / 16;
    column = (tile % tilesPerRow) * 16 + inTile % 16;
}

// Swaps bits 3 and 4 of the slot number, so slots 8 to 15 trade places with 16 to 23 and the rest
// stay put. Applying it twice gives back the slot, so the same mapping serves reading and writing.
unsigned ps2ClutSource(unsigned slot)
{
    const unsigned b3 = (slot >> 3) & 1, b4 = (slot >> 4) & 1;
    return (slot & ~0x18u) | (b3 << 4) | (b4 << 3);
}

namespace {

unsigned levelCountOf(const Mh2ConsoleTexture& t) { return static_cast<unsigned>(t.levels.size()); }

// The bytes level i keeps in the file, and the stride of its rows. PS2: rows
// (pitch >> i) bytes, at least 8 apart, and (pitch >> i) x (height >> i)
// bytes stored, so a level with shorter nominal rows keeps only some of its
// rows. PSP: rows of whole 16-byte columns (level 0: at least the pitch),
// all rows stored, palette levels in 8-row tiles.
struct StoredLevel {
    // Width and height count pixels, stride and storedBytes count bytes. rowsPresent is below
    // height when the stored bytes run out before the last row.
    uint32_t width, height, stride, storedBytes, rowsPresent;
};

StoredLevel storedLevel(const Mh2ConsoleTexture& t, Mh2Console console, unsigned i)
{
    StoredLevel s;
    s.width = levelSide(t.width, i);
    s.height = levelSide(t.height, i);
    if (s.width == 0 || s.height == 0)
        throw std::invalid_argument("a level below one pixel");
    if (console == Mh2Console::ps2) {
        // A 32 x 16 texture of 4 bits has pitch 16. Its level 2 is 8 x 4 with a nominal pitch of
        // 4, so 16 bytes are stored, but rows lie 8 apart and just 2 of the 4 fit.
        const uint32_t nominalPitch = mh2ConsolePitch(t, console) >> i;
        s.stride = std::max(nominalPitch, 8u);
        s.storedBytes = nominalPitch * s.height;
        s.rowsPresent = std::min(s.height, s.storedBytes / s.stride);
        return s;
    }
    // Rounds the row up to whole bytes, then to at least 16, then to a multiple of 16: 24 pixels
    // of 8 bits take 32 bytes.
    const uint32_t row = (std::max((s.width * t.depth + 7) / 8, 16u) + 15) / 16 * 16;
    s.stride = i == 0 ? std::max(row, mh2ConsolePitch(t, console)) : row;
    // In a band of fewer than 8 rows, tiles placed side by side would take bytes from rows past
    // the end of the image. With a stride of 16 a tile is simply consecutive rows, so a short last
    // band does no harm.
    if (t.depth != 32 && s.stride > 16 && s.height % 8)
        throw std::invalid_argument("PSP tiles more than one wide need whole bands of 8 rows");
    s.storedBytes = s.stride * s.height;
    s.rowsPresent = s.height;
    return s;
}

bool levelSwizzled(const Mh2ConsoleTexture& t, Mh2Console console, unsigned i)
{
    // Bit i stands for level i, so a value of 3 swizzles levels 0 and 1. PSP and 32-bit levels
    // ignore the bits.
    return console == Mh2Console::ps2 && t.depth != 32 && ((t.swizzleBits >> i) & 1);
}

// One level as stored.
Bytes storeLevel(const Mh2ConsoleTexture& t, Mh2Console console, unsigned i)
{
    const StoredLevel s = storedLevel(t, console, i);
    const Bytes& image = t.levels[i];
    // Source images are tightly packed in reading order, with one byte per palette index even at 4
    // bits deep, so the size check below counts whole bytes.
    const uint32_t bytesPerPixel = t.depth == 32 ? 4 : 1;
    if (image.size() != size_t(s.width) * s.height * bytesPerPixel)
        throw std::invalid_argument("level " + std::to_string(i) + " has the wrong number of pixels");
    Bytes out(s.storedBytes, 0);

    if (levelSwizzled(t, console, i)) {
        // The element mapping needs full 16-pixel blocks and full bands of four rows to stay
        // inside the image. Unpadded rows make the element count match storedBytes exactly.
        if (s.width % 16 || s.height % 4 || s.stride * 8 != s.width * t.depth)
            throw std::invalid_argument("swizzled levels are multiples of 16 x 4 with unpadded rows");
        const uint32_t elements = s.width * s.height;
        // Walks the stored order and looks up where each element comes from, so each stored
        // position is filled once.
        for (uint32_t k = 0; k < elements; ++k) {
            uint32_t x, y;
            ps2SwizzledElementSource(k, s.width, x, y);
            const uint8_t v = image[size_t(y) * s.width + x];
            // At 4 bits two elements share a byte, the even one in the low half. The OR relies on
            // out starting as zeros.
            if (t.depth == 8)
                out[k] = v;
            else
                out[k / 2] |= static_cast<uint8_t>((v & 15) << (4 * (k % 2)));
        }
        return out;
    }

    // Plain rows `stride` bytes apart, padding after each row's pixels.
    Bytes raster(size_t(s.stride) * s.height, 0xEE);
    // Rows that do not fit in the file keep the filler, and the final copy cuts them off.
    for (uint32_t y = 0; y < s.rowsPresent; ++y) {
        uint8_t* row = &raster[size_t(y) * s.stride];
        if (t.depth == 32) {
            std::memcpy(row, &image[size_t(y) * s.width * 4], size_t(s.width) * 4);
        } else if (t.depth == 8) {
            std::memcpy(row, &image[size_t(y) * s.width], s.width);
        } else {
            // The left pixel goes into the low half: indices 3 and 10 make 0xA3. In an odd width
            // the last byte has a zero right half.
            for (uint32_t x = 0; x < s.width; x += 2) {
                const uint8_t left = image[size_t(y) * s.width + x] & 15;
                const uint8_t right = x + 1 < s.width ? image[size_t(y) * s.width + x + 1] & 15 : 0;
                row[x / 2] = static_cast<uint8_t>(left | (right << 4));
            }
        }
    }
    if (console == Mh2Console::psp && t.depth != 32) {
        // 16-byte x 8-row tiles, left to right, then top to bottom.
        Bytes tiled(raster.size());
        // Walks the tiled order and fetches each byte from the padded rows, so the row padding is
        // moved into the tiles as well.
        for (uint32_t o = 0; o < tiled.size(); ++o) {
            uint32_t row, column;
            pspTiledByteSource(o, s.stride, row, column);
            tiled[o] = raster[size_t(row) * s.stride + column];
        }
        raster = tiled;
    }
    // On PS2 the raster can be longer than the stored level: in the 8 x 4 case it has 32 bytes and
    // the first 16 are kept. On PSP the two sizes are equal.
    std::copy(raster.begin(), raster.begin() + std::min(raster.size(), out.size()), out.begin());
    return out;
}

// Any depth other than 4 or 8 gets the last code; writeMh2Console rejects unsupported depths
// before it asks.
uint32_t formatCode(unsigned depth) { return depth == 4 ? 0x45 : depth == 8 ? 0x25 : 0x10005; }

uint8_t widenAlpha(uint8_t a, Mh2Console console)
{
    if (console == Mh2Console::psp)
        return a;
    // PS2 alpha counts 128 as opaque: 64 becomes 127, 128 becomes 255, and anything above, such as
    // 200, is held at 255.
    const unsigned v = a * 255u / 128u;
    return static_cast<uint8_t>(v > 255 ? 255 : v);
}

// Levels a reader keeps: up to the first one stored with rows missing.
unsigned keptLevels(const Mh2ConsoleTexture& t, Mh2Console console)
{
    unsigned n = 0;
    for (; n < levelCountOf(t); ++n) {
        const StoredLevel s = storedLevel(t, console, n);
        // Stops rather than skips, so a complete level after a short one is dropped too. PSP
        // levels store all their rows, so none are lost there.
        if (s.rowsPresent < s.height)
            break;
    }
    return n;
}

} // namespace

Bytes writeMh2Console(const std::vector<Mh2ConsoleTexture>& textures, Mh2Console console, bool backwards,
                      Mh2FrameLayout* layout)
{
    FrameWriter frame(false, 16);
    const size_t n = textures.size();
    Mh2FrameLayout where;
    where.records.resize(n);
    where.pixels.resize(n);
    where.palettes.resize(n);
    for (size_t k = 0; k < n; ++k) {
        // Changes where the objects lie, not the list. The offsets are filed under the texture's
        // own index, so with three textures placed as 2, 1, 0 the links still run 0, 1, 2.
        const size_t i = backwards ? n - 1 - k : k;
        const Mh2ConsoleTexture& t = textures[i];
        if (t.depth != 4 && t.depth != 8 && t.depth != 32)
            throw std::invalid_argument("console textures are 4, 8 or 32 bits deep");

        Bytes record(mh2ConsoleRecord::size, 0);
        putName(record, mh2ConsoleRecord::name, 64, t.name);
        storeLE(record, mh2ConsoleRecord::width, t.width);
        storeLE(record, mh2ConsoleRecord::height, t.height);
        storeLE(record, mh2ConsoleRecord::depth, t.depth);
        storeLE(record, mh2ConsoleRecord::pitch, mh2ConsolePitch(t, console));
        storeLE(record, mh2ConsoleRecord::formatCode, formatCode(t.depth));
        // levelField lets a record claim a level count that differs from the levels written below.
        record[mh2ConsoleRecord::levelCount] = t.levelField ? *t.levelField : static_cast<uint8_t>(levelCountOf(t));
        // The bits are recorded as given on both consoles, although storeLevel acts on them for
        // PS2 palette levels alone.
        record[mh2ConsoleRecord::swizzle] = static_cast<uint8_t>(t.swizzleBits);
        record[94] = 0xCD; // stale
        record[95] = 0xCD;
        where.records[i] = frame.place(record);

        // All levels form one object, back to back with no alignment between them, so the record
        // needs a single pointer.
        Bytes pixels;
        for (unsigned level = 0; level < levelCountOf(t); ++level) {
            const Bytes stored = storeLevel(t, console, level);
            pixels.insert(pixels.end(), stored.begin(), stored.end());
        }
        where.pixels[i] = frame.place(pixels);
        // The record is already copied into the frame, so the pointer is patched there; changing
        // the local record now would have no effect.
        frame.pointer(where.records[i] + mh2ConsoleRecord::pixels, where.pixels[i]);

        // A 32-bit texture keeps a zero palette pointer, which is not entered in the relocation
        // table.
        if (t.depth != 32) {
            if (t.palette.size() != (1u << t.depth))
                throw std::invalid_argument("a palette has 2^depth entries");
            Bytes palette;
            for (unsigned slot = 0; slot < t.palette.size(); ++slot) {
                // PS2 palettes of 256 entries are stored in swapped order, so slot 8 receives
                // entry 16. The 16-entry ones and those of the PSP go in as they are, with alpha
                // in the console's own range.
                const Mh2Colour& c =
                    t.palette[console == Mh2Console::ps2 && t.depth == 8 ? ps2ClutSource(slot) : slot];
                palette.insert(palette.end(), {c.red, c.green, c.blue, c.alpha});
            }
            where.palettes[i] = frame.place(palette);
            frame.pointer(where.records[i] + mh2ConsoleRecord::palette, where.palettes[i]);
        }
    }
    Bytes file = frame.finish("TCDT", where.records, false, &where.relocations);
    if (layout)
        *layout = where;
    return file;
}

// Works from the source images, not from a written file, so a mistake in the storage layout cannot
// hide in the expected result. The kept levels follow each other without gaps.
Bytes mh2ConsoleExpectedPixels(const Mh2ConsoleTexture& t, Mh2Console console)
{
    Bytes out;
    for (unsigned i = 0; i < keptLevels(t, console); ++i) {
        const Bytes& image = t.levels[i];
        const size_t pixels = size_t(levelSide(t.width, i)) * levelSide(t.height, i);
        for (size_t p = 0; p < pixels; ++p) {
            Mh2Colour c;
            if (t.depth == 32)
                c = {image[4 * p], image[4 * p + 1], image[4 * p + 2], image[4 * p + 3]};
            else
                c = t.palette[image[p] & ((1u << t.depth) - 1)];
            // Colours are held red first, but the expected output is blue, green, red, alpha.
            out.insert(out.end(), {c.blue, c.green, c.red, widenAlpha(c.alpha, console)});
        }
    }
    return out;
}

bool mh2ConsoleExpectedAlpha(const Mh2ConsoleTexture& t, Mh2Console console)
{
    // Alpha is judged after widening, so a PS2 value of 128 or more counts as opaque. A
    // translucent pixel in a dropped level has no effect.
    const Bytes pixels = mh2ConsoleExpectedPixels(t, console);
    for (size_t p = 3; p < pixels.size(); p += 4)
        if (pixels[p] != 255)
            return true;
    return false;
}

std::vector<uint32_t> mh2ConsoleExpectedLevelSizes(const Mh2ConsoleTexture& t, Mh2Console console)
{
    std::vector<uint32_t> sizes;
    // Uses the same level limit and four bytes per pixel as mh2ConsoleExpectedPixels, so these
    // sizes add up to the length of its result.
    for (unsigned i = 0; i < keptLevels(t, console); ++i)
        sizes.push_back(levelSide(t.width, i) * levelSide(t.height, i) * 4);
    return sizes;
}

Mh2ConsoleTexture mh2PaletteTexture(const std::string& name, uint32_t width, uint32_t height, unsigned depth,
                                    unsigned levelCount, unsigned swizzleBits, Mh2Console console, unsigned seed)
{
    Mh2ConsoleTexture t;
    t.name = name;
    t.width = width;
    t.height = height;
    t.depth = depth;
    t.swizzleBits = swizzleBits;
    const unsigned entries = 1u << depth;
    // Each console's own value for full opacity; both widen to 255 in widenAlpha.
    const unsigned opaque = console == Mh2Console::ps2 ? 0x80 : 0xFF;
    for (unsigned i = 0; i < entries; ++i) {
        // A multiplicative mix that wraps at 32 bits: colours look scattered, yet the same seed
        // gives the same palette. Adding 1 keeps entry 0 from multiplying by zero.
        const uint32_t h = (i + 1) * 2654435761u ^ seed * 40503u;
        // Mostly opaque, some translucent entries, every value reachable.
        const uint8_t alpha = static_cast<uint8_t>(i % 5 == 3 ? (h >> 8) % (opaque + 1) : opaque);
        t.palette.push_back({static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 11), static_cast<uint8_t>(h >> 19),
                             alpha});
    }
    for (unsigned level = 0; level < levelCount; ++level) {
        const uint32_t w = levelSide(width, level), h = levelSide(height, level);
        Bytes indices = makePaletteIndices(w, h, seed + level);
        // Adds a pattern that varies along and between runs of 32 pixels. The remainder keeps
        // every index inside the palette.
        for (size_t p = 0; p < indices.size(); ++p)
            indices[p] = static_cast<uint8_t>((indices[p] + p * 7 + (p >> 5) * 3) % entries);
        t.levels.push_back(indices);
    }
    return t;
}

Mh2ConsoleTexture mh2TrueColourTexture(const std::string& name, uint32_t width, uint32_t height, Mh2Console console,
                                       unsigned seed)
{
    Mh2ConsoleTexture t;
    t.name = name;
    t.width = width;
    t.height = height;
    t.depth = 32;
    // The generated image is blue first while 32-bit levels are stored red first, so the loop
    // below swaps the two. The result has a single level.
    const Bytes bgra = makeBgraImage(width, height, seed);
    Bytes rgba(bgra.size());
    for (size_t p = 0; p < bgra.size(); p += 4) {
        rgba[p] = bgra[p + 2];
        rgba[p + 1] = bgra[p + 1];
        rgba[p + 2] = bgra[p];
        // PS2 alpha: 0..128, and a few values above it that read as opaque.
        rgba[p + 3] = console == Mh2Console::ps2 ? static_cast<uint8_t>(bgra[p + 3] * 128u / 255u + (p % 97 == 0 ? 100 : 0))
                                                 : bgra[p + 3];
    }
    t.levels.push_back(rgba);
    return t;
}

// ---- Wii ----

namespace {

// Width and height are in pixels, and bytes is the stored size of one whole tile.
struct GxTile {
    uint32_t width, height, bytes;
};

GxTile gxTile(GxFormat format)
{
    // The tile shape follows from the pixel size: 64 pixels of 4 bits, 32 of 8 bits or 16 of 16
    // bits all fill 32 bytes, while 16 pixels of 32 bits need 64.
    switch (format) {
    case GxFormat::i4:
    case GxFormat::cmpr:
        return {8, 8, 32};
    case GxFormat::i8:
    case GxFormat::ia4:
        return {8, 4, 32};
    case GxFormat::rgba8:
        return {4, 4, 64};
    default:
        return {4, 4, 32};
    }
}

// The weights 3, 6 and 1 add up to 10, so a grey pixel keeps its value and the result never
// exceeds 255.
uint8_t intensityOf(const uint8_t* bgra) { return static_cast<uint8_t>((bgra[2] * 3 + bgra[1] * 6 + bgra[0]) / 10); }

uint16_t rgb565Of(const uint8_t* p)
{
    return static_cast<uint16_t>(((p[2] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[0] >> 3));
}
uint16_t rgb5a3Of(const uint8_t* p)
{
    // The top bit marks an opaque pixel with 5 bits per colour. Any other alpha leaves it clear
    // and trades colour depth for 3 alpha bits, so even 254 takes the second form.
    if (p[3] == 255)
        return static_cast<uint16_t>(0x8000 | ((p[2] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[0] >> 3));
    return static_cast<uint16_t>(((p[3] >> 5) << 12) | ((p[2] >> 4) << 8) | ((p[1] >> 4) << 4) | (p[0] >> 4));
}

// The widen functions repeat the high bits in the low ones, so zero stays 0 and the largest value
// becomes 255: 31 gives 248 | 7.
uint8_t widen5(unsigned v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
uint8_t widen6(unsigned v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }
uint8_t widen4(unsigned v) { return static_cast<uint8_t>(v * 17); }
uint8_t widen3(unsigned v) { return static_cast<uint8_t>((v << 5) | (v << 2) | (v >> 1)); }

} // namespace

uint32_t gxLevelSize(GxFormat format, uint32_t width, uint32_t height)
{
    const GxTile tile = gxTile(format);
    // A tile that is partly covered is stored whole, so a 10 x 8 cmpr level takes two tiles, 64
    // bytes, and a 1 x 1 level still takes one.
    return ((width + tile.width - 1) / tile.width) * ((height + tile.height - 1) / tile.height) * tile.bytes;
}

// Expects width x height pixels of four bytes, blue first. The loops run in stored order, tile by
// tile, and look up the image pixel for each place.
Bytes gxEncode(GxFormat format, const Bytes& bgra, uint32_t width, uint32_t height)
{
    const GxTile tile = gxTile(format);
    const uint32_t tilesAcross = (width + tile.width - 1) / tile.width;
    Bytes out(gxLevelSize(format, width, height), 0);
    const uint32_t pixelsPerTile = tile.width * tile.height;
    const uint32_t tiles = static_cast<uint32_t>(out.size() / tile.bytes);
    for (uint32_t t = 0; t < tiles; ++t) {
        uint8_t* stored = &out[size_t(t) * tile.bytes];
        // For i8 at width 16 there are two tiles across, so pixel 9 of tile 1 is x = 8 + 1 and y =
        // 0 + 1.
        for (uint32_t k = 0; k < pixelsPerTile; ++k) {
            // Stored pixel k of tile t: tiles in rows, pixels in rows inside.
            const uint32_t x = (t % tilesAcross) * tile.width + k % tile.width;
            const uint32_t y = (t / tilesAcross) * tile.height + k / tile.width;
            if (x >= width || y >= height)
                continue; // tile padding stays zero
            const uint8_t* p = &bgra[(size_t(y) * width + x) * 4];
            switch (format) {
            case GxFormat::i4:
                // Here the even pixel takes the high half of the byte, the opposite of the PS2 and
                // PSP levels above.
                stored[k / 2] |= static_cast<uint8_t>((intensityOf(p) >> 4) << (k % 2 ? 0 : 4));
                break;
            case GxFormat::i8:
                stored[k] = intensityOf(p);
                break;
            case GxFormat::ia4:
                stored[k] = static_cast<uint8_t>((p[3] & 0xF0) | (intensityOf(p) >> 4));
                break;
            case GxFormat::ia8:
                stored[2 * k] = p[3];
                stored[2 * k + 1] = intensityOf(p);
                break;
            case GxFormat::rgb565:
                // Two-byte pixels are stored with the high byte first.
                stored[2 * k] = static_cast<uint8_t>(rgb565Of(p) >> 8);
                stored[2 * k + 1] = static_cast<uint8_t>(rgb565Of(p));
                break;
            case GxFormat::rgb5a3:
                stored[2 * k] = static_cast<uint8_t>(rgb5a3Of(p) >> 8);
                stored[2 * k + 1] = static_cast<uint8_t>(rgb5a3Of(p));
                break;
            case GxFormat::rgba8:
                // A tile is split in two halves: alpha and red pairs in the first 32 bytes, green
                // and blue pairs in the second. Pixel 3 fills bytes 6, 7, 38 and 39.
                stored[2 * k] = p[3];
                stored[2 * k + 1] = p[2];
                stored[32 + 2 * k] = p[1];
                stored[32 + 2 * k + 1] = p[0];
                break;
            default:
                // cmpr ends up here as well; its levels are built by cmprFromDxt1.
                throw std::invalid_argument("gxEncode: no encoder for this format");
            }
        }
    }
    return out;
}

// Applies the same loss of precision as gxEncode but no tiling, so the result is in reading order.
// An i4 intensity of 200 is cut to 12 and widens to 204.
Bytes gxExpected(GxFormat format, const Bytes& bgra, uint32_t width, uint32_t height)
{
    Bytes out(size_t(width) * height * 4);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        const uint8_t* p = &bgra[4 * i];
        uint8_t* o = &out[4 * i];
        const uint8_t in = intensityOf(p);
        // Formats that store no alpha read back as opaque.
        uint8_t r, g, b, a = 255;
        switch (format) {
        case GxFormat::i4:
            r = g = b = widen4(in >> 4);
            break;
        case GxFormat::i8:
            r = g = b = in;
            break;
        case GxFormat::ia4:
            r = g = b = widen4(in >> 4);
            a = widen4(p[3] >> 4);
            break;
        case GxFormat::ia8:
            r = g = b = in;
            a = p[3];
            break;
        case GxFormat::rgb565:
            r = widen5(p[2] >> 3), g = widen6(p[1] >> 2), b = widen5(p[0] >> 3);
            break;
        case GxFormat::rgb5a3:
            // Must make the same choice as rgb5a3Of, or the expected bits would belong to the
            // other form.
            if (p[3] == 255) {
                r = widen5(p[2] >> 3), g = widen5(p[1] >> 3), b = widen5(p[0] >> 3);
            } else {
                r = widen4(p[2] >> 4), g = widen4(p[1] >> 4), b = widen4(p[0] >> 4);
                a = widen3(p[3] >> 5);
            }
            break;
        case GxFormat::rgba8:
            r = p[2], g = p[1], b = p[0], a = p[3];
            break;
        default:
            throw std::invalid_argument("gxExpected: no decoder for this format");
        }
        o[0] = b, o[1] = g, o[2] = r, o[3] = a;
    }
    return out;
}

Bytes cmprFromDxt1(const Bytes& dxt1, uint32_t width, uint32_t height, uint8_t padding)
{
    // DXT1 blocks are 4 x 4 pixels and 8 bytes each, while a cmpr tile groups 2 x 2 of them. An
    // image can therefore end in a tile that has no source block for some quarters.
    const uint32_t blocksAcross = (width + 3) / 4, blocksDown = (height + 3) / 4;
    if (dxt1.size() != size_t(blocksAcross) * blocksDown * 8)
        throw std::invalid_argument("cmprFromDxt1: wrong number of DXT1 blocks");
    const uint32_t tilesAcross = (width + 7) / 8;
    // Sub-blocks with no source block keep the padding byte, which lets a test choose what lies
    // there.
    Bytes out(gxLevelSize(GxFormat::cmpr, width, height), padding);
    for (uint32_t at = 0; at < out.size(); at += 8) {
        // Stored sub-block `at / 8`: tile, then quarter (TL, TR, BL, BR).
        const uint32_t tile = at / 32, quarter = (at / 8) % 4;
        // At width 16 there are two tiles across, so offset 40 is quarter 1 of tile 1, which takes
        // block column 2 + 1 and block row 0.
        const uint32_t bx = (tile % tilesAcross) * 2 + quarter % 2;
        const uint32_t by = (tile / tilesAcross) * 2 + quarter / 2;
        if (bx >= blocksAcross || by >= blocksDown)
            continue; // wholly in the tile padding
        const uint8_t* d = &dxt1[(size_t(by) * blocksAcross + bx) * 8];
        uint8_t* c = &out[at];
        // Colours big-endian; each row's leftmost index in the top bits.
        c[0] = d[1], c[1] = d[0], c[2] = d[3], c[3] = d[2];
        for (int row = 0; row < 4; ++row) {
            const uint8_t v = d[4 + row];
            // Reverses the order of the four 2-bit indices: 0xE4, which holds 0, 1, 2, 3 from the
            // low bits up, becomes 0x1B.
            c[4 + row] = static_cast<uint8_t>(((v & 3) << 6) | (((v >> 2) & 3) << 4) | (((v >> 4) & 3) << 2) | (v >> 6));
        }
    }
    return out;
}

GxImage cmprImage(uint32_t width, uint32_t height, unsigned levelCount, unsigned seed, std::vector<Bytes>* dxt1)
{
    GxImage image;
    image.format = GxFormat::cmpr;
    image.width = width;
    image.height = height;
    Bytes pixels = makeBgraImage(width, height, seed);
    uint32_t w = width, h = height;
    for (unsigned i = 0; i < levelCount; ++i) {
        Bytes blocks = encodeDxt(pixels, w, h, 1);
        // Some blocks in three-colour mode: colour 0 not above colour 1.
        for (size_t b = 0; b < blocks.size(); b += 8)
            if ((b / 8 + seed) % 3 == 0) {
                // DXT1 reads a block as three colours plus transparent when colour 0 is not above
                // colour 1. The indices are left alone, so the picture changes and the blocks, not
                // the source pixels, are the reference.
                std::swap(blocks[b], blocks[b + 2]);
                std::swap(blocks[b + 1], blocks[b + 3]);
            }
        image.levels.push_back(cmprFromDxt1(blocks, w, h));
        // The caller gets the blocks after the swap, in plain DXT1 order, matching what the cmpr
        // level holds.
        if (dxt1)
            dxt1->push_back(blocks);
        // The halving needs the current sides, so they are updated after it. They stop at 1: five
        // levels from 16 x 16 run 16, 8, 4, 2, 1.
        pixels = halveBgraImage(pixels, w, h);
        w = std::max(w / 2, 1u);
        h = std::max(h / 2, 1u);
    }
    return image;
}

GxImage gxImage(GxFormat format, uint32_t width, uint32_t height, unsigned levelCount, unsigned seed,
                std::vector<Bytes>* pixels)
{
    GxImage image;
    image.format = format;
    image.width = width;
    image.height = height;
    // The alpha of every seventh pixel is replaced below, before any level is made, so the smaller
    // levels derive from it too.
    Bytes source = makeBgraImage(width, height, seed);
    // Some alpha on every format that keeps it.
    for (size_t p = 3; p < source.size(); p += 4 * 7)
        source[p] = static_cast<uint8_t>(p * 13);
    uint32_t w = width, h = height;
    for (unsigned i = 0; i < levelCount; ++i) {
        image.levels.push_back(gxEncode(format, source, w, h));
        // Hands out the pixels before encoding, one image per level and at full precision;
        // gxExpected turns them into what a reader should see.
        if (pixels)
            pixels->push_back(source);
        source = halveBgraImage(source, w, h);
        w = std::max(w / 2, 1u);
        h = std::max(h / 2, 1u);
    }
    return image;
}

namespace {

void putImageHeader(Bytes& tpl, uint32_t at, const GxImage& image, uint32_t dataAt)
{
    storeBE16(tpl, at + wiiTpl::height, static_cast<uint16_t>(image.height));
    storeBE16(tpl, at + wiiTpl::width, static_cast<uint16_t>(image.width));
    storeBE(tpl, at + wiiTpl::format, static_cast<uint32_t>(image.format));
    // Records where level 0 starts, counted from the start of the TPL. The other levels follow it
    // directly and have no offset of their own.
    storeBE(tpl, at + wiiTpl::data, dataAt);
    storeBE(tpl, at + 0x0C, 1); // wrap S: repeat
    storeBE(tpl, at + 0x10, 1); // wrap T
    storeBE(tpl, at + 0x14, image.levels.size() > 1 ? 5 : 1);
    storeBE(tpl, at + 0x18, 1);
    // The field holds the highest level number, not the count, so five levels give 4.
    tpl[at + wiiTpl::maxLod] = static_cast<uint8_t>(image.levels.empty() ? 0 : image.levels.size() - 1);
}

Bytes writeTpl(const WiiTexture& t)
{
    const bool two = t.alpha.has_value();
    // Both starts are multiples of 32, and so is the size of a level made of whole tiles. Since
    // the frame places the TPL on a 32-byte boundary, the image data stays aligned in the file.
    const uint32_t dataStart = two ? 0x80 : 0x40;
    Bytes tpl(dataStart, 0);
    storeBE(tpl, 0, 0x0020AF30);
    storeBE(tpl, wiiTpl::imageCount, two ? 2 : 1);
    storeBE(tpl, wiiTpl::imageTable, wiiTpl::firstTable);
    // The null entry is never followed, because the loop below runs once when there is no alpha
    // image.
    const GxImage* images[2] = {&t.colour, two ? &*t.alpha : nullptr};
    uint32_t dataAt = dataStart;
    for (int i = 0; i < (two ? 2 : 1); ++i) {
        const uint32_t header = two ? wiiTpl::twoImageHeaders[i] : wiiTpl::oneImageHeader;
        storeBE(tpl, wiiTpl::firstTable + 8 * i, header);
        // paletteHeader is written for the colour image alone; the alpha image gets zero.
        storeBE(tpl, wiiTpl::firstTable + 8 * i + 4, i == 0 ? t.paletteHeader : 0);
        // dataAt must still be the start of this image here. The loop after it moves it past each
        // level, which leaves it at the start of the next image.
        putImageHeader(tpl, header, *images[i], dataAt);
        for (const Bytes& level : images[i]->levels) {
            tpl.insert(tpl.end(), level.begin(), level.end());
            dataAt += static_cast<uint32_t>(level.size());
        }
    }
    return tpl;
}

} // namespace

Bytes writeWii(const std::vector<WiiTexture>& textures, bool backwards, Mh2FrameLayout* layout, bool littleEndianCount)
{
    // The frame, its links and its pointers are big-endian, while most record fields below are
    // written little-endian.
    FrameWriter frame(true, 32);
    const size_t n = textures.size();
    Mh2FrameLayout where;
    where.records.resize(n);
    where.pixels.resize(n);
    where.palettes.resize(n);
    std::vector<uint32_t> tplSizes(n);
    for (size_t k = 0; k < n; ++k) {
        const size_t i = backwards ? n - 1 - k : k;
        const WiiTexture& t = textures[i];
        Bytes record(wiiRecord::size, 0);
        putName(record, wiiRecord::name, 96, t.name);
        // Comes after putName, whose stale filler covers the whole name field and would overwrite
        // it.
        if (t.name.size() < 47)
            storeLE(record, 0x38, 1); // the unexplained 1 inside the name area
        // Placeholders every retail record holds: 128 x 128, 8 bits, pitch
        // 128, format 5, one level; stale bytes after them.
        storeLE(record, 0x68, 128);
        storeLE(record, 0x6C, 128);
        storeLE(record, 0x70, 8);
        storeLE(record, 0x74, 128);
        storeLE(record, 0x78, 5);
        record[0x7C] = 1;
        record[0x7D] = 0x3F, record[0x7E] = 0x80, record[0x7F] = 0x11;
        storeBE(record, wiiRecord::stale, 0x80ABCDE0u);
        const Bytes tpl = writeTpl(t);
        // The size has to go in before place copies the record into the file.
        storeLE(record, wiiRecord::tplSize, static_cast<uint32_t>(tpl.size()));
        where.records[i] = frame.place(record);
        where.pixels[i] = frame.place(tpl);
        // This is the one pointer to relocate besides the links. Offsets inside the TPL count from
        // its own start and stay out of the table.
        frame.pointer(where.records[i] + wiiRecord::tpl, where.pixels[i]);
    }
    // The palette offsets in the layout stay zero, since no separate palette objects are placed
    // here.
    Bytes file = frame.finish("TDCT", where.records, littleEndianCount, &where.relocations);
    if (layout)
        *layout = where;
    return file;
}

// ---- Envelopes ----

Bytes wrapZ2hm(const Bytes& dictionary, int level)
{
    Bytes file;
    putText(file, "Z2HM");
    // The size is that of the dictionary before compression, stored little-endian ahead of the
    // zlib stream.
    putU32(file, static_cast<uint32_t>(dictionary.size()));
    const Bytes stream = zlibCompress(dictionary, level);
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

Bytes wrapMh2z(const Bytes& dictionary, int level)
{
    Bytes file;
    putText(file, "MH2Z");
    // Makes room for the size, because storeBE overwrites bytes and does not append. Unlike in
    // wrapZ2hm, the size is big-endian.
    file.resize(8);
    storeBE(file, 4, static_cast<uint32_t>(dictionary.size()));
    const Bytes stream = zlibCompress(dictionary, level);
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

// ---- Samples ----

std::vector<Mh2ConsoleTexture> ps2SampleTextures()
{
    // The fixed seeds give the same textures on each call, so a test can build them again to
    // compute what a reader should return. The set covers swizzled, plain, multi-level and 32-bit
    // images.
    const Mh2Console c = Mh2Console::ps2;
    return {
        mh2PaletteTexture("wall_brick", 32, 32, 8, 1, 3, c, 31),
        // 32 -> 16 -> 8: the 8 x 8 4-bit tail keeps only half its rows.
        mh2PaletteTexture("grate", 32, 16, 4, 3, 1, c, 32),
        mh2PaletteTexture("sign", 16, 8, 8, 1, 0, c, 33),
        mh2TrueColourTexture("blood", 8, 8, c, 34),
    };
}

std::vector<Mh2ConsoleTexture> pspSampleTextures()
{
    // The 8-pixel grate has 4-byte rows padded to 16, while the fence has 32-byte rows and so
    // needs two tiles side by side.
    const Mh2Console c = Mh2Console::psp;
    return {
        mh2PaletteTexture("wall_brick", 32, 16, 8, 1, 0, c, 41),
        mh2PaletteTexture("grate", 8, 8, 4, 1, 0, c, 42),
        mh2PaletteTexture("fence", 64, 8, 4, 1, 0, c, 43),
        mh2TrueColourTexture("blood", 8, 4, c, 44),
    };
}

std::vector<WiiTexture> wiiSampleTextures()
{
    // Covers a full chain of five levels down to one pixel, a colour and alpha pair in one TPL,
    // and an image with the 64-byte tiles of rgba8.
    std::vector<WiiTexture> textures(3);
    textures[0].name = "wall_brick";
    textures[0].colour = cmprImage(16, 16, 5, 51, nullptr);
    textures[1].name = "fence_alpha";
    textures[1].colour = cmprImage(16, 8, 2, 52, nullptr);
    textures[1].alpha = gxImage(GxFormat::ia8, 16, 8, 2, 53, nullptr);
    textures[2].name = "blood";
    textures[2].colour = gxImage(GxFormat::rgba8, 8, 8, 1, 54, nullptr);
    return textures;
}

// The PS2 and Wii samples lie backwards in the file, so a reader that walks it by position instead
// of following the links gets their textures in the wrong order. The PSP sample lies in list
// order.
Bytes ps2SamplePlain() { return writeMh2Console(ps2SampleTextures(), Mh2Console::ps2, true); }
Bytes pspSamplePlain() { return writeMh2Console(pspSampleTextures(), Mh2Console::psp); }
Bytes wiiSamplePlain() { return writeWii(wiiSampleTextures(), true); }
// The wrapped samples hold exactly the plain ones, so unpacking one must give back the bytes of
// its plain counterpart.
Bytes ps2Sample() { return wrapZ2hm(ps2SamplePlain()); }
Bytes pspSample() { return wrapZ2hm(pspSamplePlain()); }
Bytes wiiSample() { return wrapMh2z(wiiSamplePlain()); }

} // namespace korvel_test
