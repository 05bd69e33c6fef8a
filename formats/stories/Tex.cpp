// Reading Stories texture dictionaries (".chk"). The file is a memory image
// of a RenderWare texture dictionary in which every pointer is a file offset:
// a header with the dictionary object at 32, whose texture list is a ring of
// link words starting and ending at the list head, offset 40. Each texture
// record names a raster record of one of three layouts (two PS2, one PSP),
// the same for the whole file.
#include "formats/stories/Tex.h"

#include <unordered_set>
#include <utility>
#include <vector>

#include "formats/stories/Ps2Raster.h"
#include "formats/stories/RasterLocation.h"

namespace {

const FourCCHeader storiesTag("xet");
constexpr unsigned dictionaryObject = 32; // object type, sub-type
constexpr uint8_t dictionaryType = 6;
constexpr unsigned listHead = 40;         // a link back here ends the list
constexpr unsigned recordSize = 80;
constexpr unsigned recordLinkOffset = 8;  // links name a record's link words, 8 bytes in
constexpr unsigned nameSize = 64;

// Reads the texture record that `link` reaches; returns the link to the next.
unsigned readEntry(RsInStream& file, unsigned link, TextureEntry& entry)
{
    if (link < recordLinkOffset)
        throw RsString("the texture list of this Stories tex file links to offset %u, inside no record", 96, link);
    entry.textureRecord = link - recordLinkOffset;
    file.moveTo(entry.textureRecord);
    uint8_t record[recordSize];
    file.read(record, recordSize);
    entry.rasterRecord = loadLE32(record);
    // The name may fill its whole field without a terminating zero.
    char name[nameSize + 1];
    std::memcpy(name, record + 16, nameSize);
    name[nameSize] = 0;
    entry.name = name;
    return loadLE32(record + 12);
}

} // namespace

void Tex::load(const RsString& path)
{
    RsFileInStream file(name, path);
    load(file);
}

void Tex::load(RsInStream& file)
{
    file.checkFormat(storiesTag, "Stories tex");
    file.moveTo(dictionaryObject);
    uint8_t object[4];
    file.read(object, sizeof object);
    if (object[0] != dictionaryType)
        throw RsString("not a valide Stories texture dictionary");
    uint8_t subType = object[1]; // with the relocation table, tells the raster-record layouts apart
    file.moveBy(8);
    unsigned link = file.readUInt32();

    // Records never overlap in a real dictionary, so the file bounds their
    // count; and a link that comes back to a record already read would go
    // round for ever.
    unsigned fileSize = file.size();
    std::vector<TextureEntry> entries;
    std::unordered_set<unsigned> visited;
    while (link != listHead) {
        if (!visited.insert(link).second)
            throw RsString("the texture list of this Stories tex file runs in a circle: the record at offset %u is "
                           "reached a second time",
                           128, link - recordLinkOffset);
        if (static_cast<uint64_t>(entries.size() + 1) * recordSize > fileSize)
            throw RsString("the texture list of this Stories tex file names more records than its %u bytes can hold",
                           128, fileSize);
        entries.emplace_back();
        link = readEntry(file, link, entries.back());
    }

    locateRasters(file, entries, subType);
    notices.clear();
    if (!entries.empty() && entries.front().layout != RasterLayout::psp) {
        const Ps2WordOrder order = choosePs2WordOrder(file, entries);
        for (TextureEntry& entry : entries)
            entry.wordOrder = order;
        if (order == Ps2WordOrder::eachWord)
            notices.push_back("the PS2 flag words fit neither the game's order nor the mirrored one for every "
                              "texture, so each texture's order was guessed from its own size: check the pictures");
    }

    release();
    allocate(static_cast<unsigned>(entries.size()), nullptr);
    // Textures that share their pixel data could otherwise make a small file
    // expand without bound.
    uint64_t budget = static_cast<uint64_t>(fileSize) * storiesExpansionLimit;
    uint64_t expanded = 0;
    for (unsigned i = 0; i < count; ++i) {
        data[i].readTexture(file, entries[i]);
        expanded += data[i].raster.count;
        if (expanded > budget)
            throw RsString("the textures of this Stories tex file expand to more than %u times its %u bytes: they "
                           "share their pixel data",
                           128, static_cast<unsigned>(storiesExpansionLimit), fileSize);
    }
    this->entries = std::move(entries);
}
