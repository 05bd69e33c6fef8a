// Writing Stories dictionaries back. The file is a memory image: pointers are
// file offsets, so a raster that grows or shrinks moves everything stored
// after it. Each replaced raster takes the span from its start to the next
// thing stored (its data and the padding behind them), the new bytes padded
// so that every later object keeps its place modulo 16; then every pointer
// field is moved by what was inserted before its target. The pointer fields
// are those the relocation table lists and those the dictionary's structure
// has whether listed or not (list links, record pointers, data pointers), so
// a file without a table is written as well. Header offsets follow too.
#include "formats/stories/TexWriter.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "core/WorkThreads.h"
#include "formats/stories/Ps2Raster.h"
#include "texture/ConsoleLayout.h"
#include "texture/Decode.h"
#include "texture/MipChain.h"
#include "texture/Palette.h"

namespace {

constexpr unsigned headerRead = 48;       // the header, the dictionary object and the list head
constexpr unsigned headerEndOfFile = 8;   // end of the logical file
constexpr unsigned headerEndOfData = 12;  // start of the relocation table
constexpr unsigned headerTable = 16;      // relocation table offset, then its entry count
constexpr unsigned headerFixups = 24;     // class/function fix-up table (none in texture files)
constexpr unsigned listHeadLinks = 40;    // the two link words of the texture list head
constexpr unsigned textureRecordSize = 80;
constexpr unsigned ps2Sector = 2048;      // standalone PS2 files are padded to whole sectors
constexpr unsigned rasterAlignment = 16;
constexpr unsigned pspTiledRowField = 8;  // PSP record: row bytes of level 0, 0 for plain rows

// A raster's new bytes and the record fields that go with them.
struct NewRaster {
    std::vector<uint8_t> data;
    unsigned widthBits = 0, heightBits = 0, depth = 0, levelField = 0, swizzleMask = 0;
};

unsigned log2Of(unsigned side)
{
    unsigned k = 0;
    while ((1u << k) < side)
        ++k;
    return k;
}

uint32_t gameOrderWord(unsigned widthBits, unsigned heightBits, unsigned depth, unsigned levels, unsigned mask)
{
    return (widthBits & 63) | (heightBits & 63) << 6 | (depth & 63) << 12 | (levels & 15) << 20 | (mask & 255) << 24;
}

// Every level of a replacement as RGBA: its own levels when it has as many as
// wanted, else a chain filtered from its level 0.
std::vector<RgbaImage> picturesOf(const RwTextureNativeSection& texture, unsigned levelCount)
{
    std::vector<std::pair<const uint8_t*, unsigned>> stored;
    texture.levels.forEachLevel([&](const uint8_t* bytes, unsigned size) { stored.emplace_back(bytes, size); });
    if (stored.size() >= levelCount) {
        std::vector<RgbaImage> levels;
        for (unsigned i = 0; i < levelCount; ++i)
            levels.push_back(decodeLevel(texture, i, stored[i].first, stored[i].second));
        return levels;
    }
    return buildMipChain(decodeLevel(texture, 0, stored[0].first, stored[0].second), levelCount);
}

// The raster of `texture` laid out as `entry`'s, whose stored fields are
// `depth`, `levelField` and `mask` at `width` x `height`.
NewRaster layOut(const RwTextureNativeSection& texture, const TextureEntry& entry, unsigned width, unsigned height,
                 unsigned depth, unsigned levelField, unsigned mask, bool pspTiled)
{
    const unsigned newWidth = texture.width, newHeight = texture.height;
    const bool psp = entry.layout == RasterLayout::psp;
    auto isPowerOfTwo = [](unsigned v) { return v != 0 && (v & (v - 1)) == 0; };
    const RsString size("%u x %u", 32, newWidth, newHeight);
    if (!isPowerOfTwo(newWidth) || !isPowerOfTwo(newHeight))
        throw RsString("the texture %s is %s pixels: Stories rasters have sides that are powers of two", 160,
                       texture.name.c_str(), size.c_str());
    if (newWidth > storiesMaxSide || newHeight > storiesMaxSide)
        throw RsString("the texture %s is %s pixels: Stories %s rasters have sides of at most 1024", 160,
                       texture.name.c_str(), size.c_str(), psp ? "PSP" : "PS2");

    ConsoleRaster raster;
    raster.depth = depth;
    raster.width = newWidth;
    raster.height = newHeight;
    if (psp) {
        raster.rows = ConsoleRaster::pspRows;
        raster.tiled = pspTiled;
    } else {
        raster.rows = ConsoleRaster::quarters;
        raster.clutOrder = true;
        raster.halfScaleAlpha = true;
    }
    // The same size keeps the level count (and the field, even a 0 one);
    // a new size gets the full chain. Either is capped at what the layout
    // holds as pictures and (PS2) its 4-bit field.
    const bool sameSize = newWidth == width && newHeight == height;
    unsigned wanted = sameSize ? std::max(levelField, 1u) : fullChainLength(newWidth, newHeight);
    raster.levelCount = std::min(wanted, psp ? 255u : 15u);
    const unsigned held = consoleLevelsHeld(raster);
    if (held == 0)
        throw RsString("the texture %s is %s pixels, which a Stories PSP raster of %u bits can't tile", 160,
                       texture.name.c_str(), size.c_str(), depth);
    raster.levelCount = std::min(raster.levelCount, held);
    NewRaster out;
    out.widthBits = log2Of(newWidth);
    out.heightBits = log2Of(newHeight);
    out.depth = depth;
    out.levelField = sameSize && levelField == 0 && raster.levelCount == 1 ? 0 : raster.levelCount;
    if (!psp) {
        // A new size is swizzled wherever the original was swizzled at all
        // and the layout covers the level.
        unsigned newMask = mask;
        if (!sameSize && mask != 0) {
            newMask = 0;
            for (unsigned i = 0; i < raster.levelCount && i < 8; ++i)
                if (depth == 32 || ((newWidth >> i) >= unswizzle8MinWidth && (newHeight >> i) >= unswizzle8MinHeight))
                    newMask |= 1u << i;
        }
        out.swizzleMask = newMask & 255;
        raster.swizzleBits = out.swizzleMask;
    }

    const std::vector<RgbaImage> pictures = picturesOf(texture, raster.levelCount);
    if (depth == 32) {
        std::vector<std::vector<uint8_t>> levels;
        for (const RgbaImage& picture : pictures)
            levels.push_back(picture.pixels);
        out.data = storeConsoleLevels(raster, levels);
    } else {
        const PalettedLevels paletted = quantiseLevels(pictures, 1u << depth);
        out.data = storeConsoleLevels(raster, paletted.indices);
        const std::vector<uint8_t> palette = storeConsolePalette(raster, paletted.palette);
        out.data.insert(out.data.end(), palette.begin(), palette.end());
    }
    return out;
}

// What one texture changes in the file: record fields by their original
// offset, and with a replacement its new raster.
struct EntryChange {
    std::vector<std::pair<uint32_t, uint32_t>> words;
    std::vector<std::pair<uint32_t, uint16_t>> halves;
    std::vector<std::pair<uint32_t, uint8_t>> bytes;
    bool replaced = false;
    NewRaster raster;
};

// The change for `entry` of the file at `in`, read through `reader`.
EntryChange changeOf(const TextureEntry& entry, const RwTextureNativeSection* replacement, const uint8_t* in,
                     RsInStream& reader)
{
    EntryChange change;
    const uint8_t* record = in + entry.rasterRecord;
    if (entry.layout == RasterLayout::psp) {
        if (!replacement)
            return change;
        const bool tiled = loadLE16(record + pspTiledRowField) != 0;
        NewRaster raster =
            layOut(*replacement, entry, 1u << record[10], 1u << record[11], record[12], record[13], 0, tiled);
        change.halves.emplace_back(
            entry.rasterRecord + 8,
            tiled ? static_cast<uint16_t>((uint64_t(1u << raster.widthBits) * raster.depth + 7) / 8) : 0);
        change.bytes.emplace_back(entry.rasterRecord + 10, static_cast<uint8_t>(raster.widthBits));
        change.bytes.emplace_back(entry.rasterRecord + 11, static_cast<uint8_t>(raster.heightBits));
        change.bytes.emplace_back(entry.rasterRecord + 13, static_cast<uint8_t>(raster.levelField));
        change.replaced = true;
        change.raster = std::move(raster);
        return change;
    }
    const Ps2FlagWord f = ps2RasterFields(reader, entry);
    const uint32_t flagAt = entry.rasterRecord + dataPointerField(entry.layout) + 4;
    const uint32_t stored = loadLE32(in + flagAt);
    if (!replacement) {
        // A mirrored word goes back in the games' order.
        const Ps2FlagWord game = ps2GameOrder(stored);
        if (game.widthBits != f.widthBits || game.heightBits != f.heightBits || game.depth != f.depth ||
            game.levels != f.levels || game.swizzleMask != f.swizzleMask)
            change.words.emplace_back(flagAt, gameOrderWord(f.widthBits, f.heightBits, f.depth, f.levels,
                                                            f.swizzleMask));
        return change;
    }
    const unsigned depth = f.depth > 31 ? 32 : f.depth;
    if (depth != 4 && depth != 8 && depth != 32)
        throw RsString("the texture %s has %u bits per pixel in this Stories tex file: 4, 8 and 32 are "
                       "written",
                       160, entry.name.c_str(), f.depth);
    NewRaster raster = layOut(*replacement, entry, ps2Side(f.widthBits), ps2Side(f.heightBits), depth, f.levels,
                              f.swizzleMask, false);
    change.words.emplace_back(
        flagAt, gameOrderWord(raster.widthBits, raster.heightBits, f.depth, raster.levelField, raster.swizzleMask));
    // The 16-byte record repeats the row bytes of a palettised raster.
    if (entry.layout == RasterLayout::ps2Long && depth != 32)
        change.halves.emplace_back(entry.rasterRecord + 4,
                                   static_cast<uint16_t>((1u << raster.widthBits) * depth / 8));
    change.replaced = true;
    change.raster = std::move(raster);
    return change;
}

struct Splice {
    uint32_t start, end; // the span replaced in the original
    std::vector<uint8_t> bytes;
};

// The objects of the original that its reader reads: the header with the
// dictionary object and the list head, every texture record, raster record
// and raster, and the relocation table. They lie apart in a dictionary as the
// games and tools write it. In a damaged one a raster may begin on a record
// or inside one (a raster reaches only up to the next thing that starts after
// it), or records may overlap: a new raster or a moved pointer would then
// overwrite another object, so such a file is not written.
class StoredObjects {
public:
    enum Kind { header, table, textureRecord, rasterRecord, raster };

    void add(Kind kind, uint32_t start, uint64_t length, const RsString& what)
    {
        if (length != 0)
            objects.push_back({kind, start, start + length, RsString("%s at offset %u", 160, what.c_str(), start)});
    }

    // Fails, naming two, when objects overlap; textures that share a raster
    // record or a raster share one object.
    void requireApart()
    {
        std::sort(objects.begin(), objects.end(), [](const Object& a, const Object& b) {
            return a.start != b.start ? a.start < b.start : a.end != b.end ? a.end < b.end : a.kind < b.kind;
        });
        auto same = [](const Object& a, const Object& b) {
            return a.kind == b.kind && a.start == b.start && a.end == b.end;
        };
        objects.erase(std::unique(objects.begin(), objects.end(), same), objects.end());
        for (size_t i = 1; i < objects.size(); ++i)
            if (objects[i].start < objects[i - 1].end)
                throw RsString("this Stories tex file is damaged: %s overlaps %s, so it can't be written back", 400,
                               objects[i - 1].what.c_str(), objects[i].what.c_str());
    }

    // Whether the 4-byte field at `field` lies partly or wholly in an
    // object; only after requireApart.
    bool touches(uint32_t field) const
    {
        auto after = std::upper_bound(objects.begin(), objects.end(), uint64_t(field),
                                      [](uint64_t at, const Object& o) { return at < o.end; });
        return after != objects.end() && after->start < uint64_t(field) + 4;
    }

private:
    struct Object {
        Kind kind;
        uint64_t start, end;
        RsString what;
    };
    std::vector<Object> objects;
};

// Where an offset of the original lies in the new file. An offset inside a
// replaced raster keeps its place in it, and stays inside the new raster when
// that is shorter: a damaged table may list such a field, and past the new
// raster's end it would name a field of whatever follows.
class OffsetMap {
public:
    explicit OffsetMap(const std::vector<Splice>& splices)
    {
        int64_t shift = 0;
        for (const Splice& s : splices) {
            shift += static_cast<int64_t>(s.bytes.size()) - (int64_t(s.end) - s.start);
            shifts.emplace(s.end, shift);
            spans.emplace(s.start, Span{s.end, static_cast<uint32_t>(s.bytes.size())});
        }
    }
    uint32_t operator()(uint32_t offset) const
    {
        uint32_t at = offset;
        auto span = spans.upper_bound(offset);
        if (span != spans.begin()) {
            --span;
            const uint32_t start = span->first, end = span->second.end, length = span->second.length;
            if (offset < end && length != 0 && offset - start >= length)
                at = start + length - 1;
        }
        // The shift of every splice that ends at or before the offset.
        auto after = shifts.upper_bound(at);
        if (after == shifts.begin())
            return at;
        const int64_t moved = int64_t(at) + std::prev(after)->second;
        if (moved < 0 || moved > int64_t(UINT32_MAX))
            throw RsString("the rewritten Stories tex file moves offset %u outside 4 GiB", 96, offset);
        return static_cast<uint32_t>(moved);
    }

private:
    struct Span {
        uint32_t end, length; // of the replaced span, and of its new bytes
    };
    std::map<uint32_t, int64_t> shifts;
    std::map<uint32_t, Span> spans; // by start
};

} // namespace

bool rewriteTex(BufferStream& result, const BufferStream& original, Tex& tex,
                const std::vector<const RwTextureNativeSection*>& replacements)
{
    const uint8_t* in = original.bytes();
    const uint32_t size = original.count;
    BufferStream reader(size, in);
    const std::vector<TextureEntry>& entries = tex.entries;

    // Rasters shared by several textures take one image or none.
    std::map<uint32_t, size_t> byData;
    for (size_t i = 0; i < entries.size(); ++i) {
        auto shared = byData.emplace(entries[i].dataStart, i);
        if (!shared.second && replacements[shared.first->second] != replacements[i])
            throw RsString("the textures %s and %s share their raster data in this Stories tex file: give both the "
                           "same picture, or neither",
                           256, entries[shared.first->second].name.c_str(), entries[i].name.c_str());
    }

    // What each texture changes: its record fields and, when replaced, its
    // new raster. The textures are laid out on the pool's threads (each
    // reads the original through a view of its own), then taken in order,
    // so the file is the one a loop in order writes, failures included.
    std::vector<EntryChange> changes(entries.size());
    forEachOnThreads(entries.size(), 0, [&](size_t i) {
        MemoryInStream view;
        view.view(reinterpret_cast<const char*>(in), size, 0);
        changes[i] = changeOf(entries[i], replacements[i], in, view);
    });

    // Record fields to write (by their original offset), and the new rasters.
    std::map<uint32_t, uint32_t> words;
    std::map<uint32_t, uint16_t> halves;
    std::map<uint32_t, uint8_t> bytes;
    std::vector<Splice> splices;
    std::set<uint32_t> spliced;
    for (size_t i = 0; i < entries.size(); ++i) {
        EntryChange& change = changes[i];
        for (const auto& w : change.words)
            words[w.first] = w.second;
        for (const auto& h : change.halves)
            halves[h.first] = h.second;
        for (const auto& b : change.bytes)
            bytes[b.first] = b.second;
        if (!change.replaced)
            continue;
        const TextureEntry& entry = entries[i];
        if (!spliced.insert(entry.dataStart).second)
            continue;
        Splice splice{entry.dataStart, entry.dataEnd, std::move(change.raster.data)};
        // Padding keeps everything after the span on its place modulo 16.
        const uint32_t span = entry.dataEnd - entry.dataStart;
        const size_t pad = (rasterAlignment - (splice.bytes.size() - span) % rasterAlignment) % rasterAlignment;
        splice.bytes.resize(splice.bytes.size() + pad, 0);
        splices.push_back(std::move(splice));
    }
    changes.clear();
    if (splices.empty() && words.empty())
        return false;
    std::sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) { return a.start < b.start; });
    const OffsetMap moved(splices);

    uint32_t tableAt = 0, tableCount = 0;
    if (!readRelocationTable(reader).empty()) {
        tableAt = loadLE32(in + headerTable);
        tableCount = loadLE32(in + headerTable + 4);
    }
    StoredObjects objects;
    objects.add(StoredObjects::header, 0, headerRead, "the file header");
    objects.add(StoredObjects::table, tableAt, 4 * uint64_t(tableCount), "the relocation table");
    for (const TextureEntry& entry : entries) {
        const char* name = entry.name.c_str();
        objects.add(StoredObjects::textureRecord, entry.textureRecord, textureRecordSize,
                    RsString("the texture record of %s", 96, name));
        objects.add(StoredObjects::rasterRecord, entry.rasterRecord, rasterRecordSize(entry.layout),
                    RsString("the raster record of %s", 96, name));
        objects.add(StoredObjects::raster, entry.dataStart, entry.dataEnd - entry.dataStart,
                    RsString("the raster data of %s", 96, name));
    }
    objects.requireApart();

    // The pointer fields: those of the structure, and those the table lists.
    std::set<uint32_t> structure{listHeadLinks, listHeadLinks + 4};
    for (const TextureEntry& entry : entries) {
        for (uint32_t field : {0u, 4u, 8u, 12u})
            structure.insert(entry.textureRecord + field);
        structure.insert(entry.rasterRecord + dataPointerField(entry.layout));
    }
    std::set<uint32_t> pointers = structure;
    for (uint32_t k = 0; k < tableCount; ++k)
        pointers.insert(loadLE32(in + tableAt + 4 * k));

    // The new file: the original with the spans replaced.
    std::vector<uint8_t> out;
    out.reserve(size);
    uint32_t cursor = 0;
    for (const Splice& s : splices) {
        out.insert(out.end(), in + cursor, in + s.start);
        out.insert(out.end(), s.bytes.begin(), s.bytes.end());
        cursor = s.end;
    }
    out.insert(out.end(), in + cursor, in + size);

    // A damaged table may list a field of an object that holds no pointer
    // there: the header (whose own offsets follow below), a name, a flag
    // word, raster bytes, the table itself. Those fields stay as the reader
    // reads them; in a replaced raster they went with it.
    auto moves = [&](uint32_t field) {
        return (structure.count(field) != 0 || !objects.touches(field)) && uint64_t(field) + 4 <= size;
    };
    for (uint32_t field : pointers)
        if (moves(field))
            storeLE32(out.data() + moved(field), moved(loadLE32(in + field)));
    for (unsigned field : {headerEndOfFile, headerEndOfData, headerTable, headerFixups})
        if (const uint32_t value = loadLE32(in + field))
            storeLE32(out.data() + field, moved(value));
    for (uint32_t k = 0; k < tableCount; ++k)
        storeLE32(out.data() + moved(tableAt + 4 * k), moved(loadLE32(in + tableAt + 4 * k)));
    for (const auto& w : words)
        storeLE32(out.data() + moved(w.first), w.second);
    for (const auto& h : halves)
        storeLE16(out.data() + moved(h.first), h.second);
    for (const auto& b : bytes)
        out[moved(b.first)] = b.second;

    // A file padded to whole sectors past its logical end stays so.
    const uint32_t logicalEnd = loadLE32(in + headerEndOfFile);
    if (size % ps2Sector == 0 && logicalEnd != 0 && logicalEnd < size)
        out.resize((out.size() + ps2Sector - 1) / ps2Sector * ps2Sector, 0);

    if (out.size() > UINT32_MAX)
        throw RsString("the rewritten Stories tex file would pass 4 GiB");
    MemoryInStream written;
    written.view(reinterpret_cast<const char*>(out.data()), static_cast<unsigned>(out.size()), 0);
    // Textures that share a raster each expand it, and the reader bounds the
    // whole by the file's size: a file that became smaller around them may
    // pass the bound its original kept. The new rasters count as the reader
    // reads them back. (Textures of their own stay within it.)
    if (byData.size() < entries.size()) {
        uint64_t expanded = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (!replacements[i]) {
                expanded += tex.data[i].raster.count;
                continue;
            }
            TextureEntry entry = entries[i];
            entry.rasterRecord = moved(entry.rasterRecord);
            entry.dataStart = moved(entry.dataStart);
            entry.dataEnd = moved(entry.dataEnd);
            entry.wordOrder = Ps2WordOrder::game;
            StoriesTexture texture;
            texture.readTexture(written, entry);
            expanded += texture.raster.count;
        }
        if (expanded > out.size() * storiesExpansionLimit)
            throw RsString("the textures of this Stories tex file share their pixel data: written back in %u bytes, "
                           "they would expand to more than %u times its size, which its reader refuses; give the new "
                           "pictures more pixels",
                           320, static_cast<unsigned>(out.size()), static_cast<unsigned>(storiesExpansionLimit));
    }
    // A table that runs past the end of the file is none to the reader; in
    // the file grown around it, it could be one, cutting rasters short.
    if (tableCount == 0) {
        if (!readRelocationTable(written).empty())
            throw RsString("this Stories tex file is damaged: its header names a relocation table of %u entries at "
                           "offset %u, past the end of the file, which the file written back would hold",
                           256, loadLE32(in + headerTable + 4), loadLE32(in + headerTable));
    }
    result.resize(static_cast<unsigned>(out.size()));
    if (!out.empty())
        std::memcpy(result.bytes(), out.data(), out.size());
    return true;
}
