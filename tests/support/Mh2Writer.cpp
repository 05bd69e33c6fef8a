// Manhunt 2 dictionaries for tests: header, texture records chained by their
// next-record positions, then the DDS pixel blocks.
#include "tests/support/Mh2Writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "tests/support/TestImages.h"
#include "tests/support/ZlibReference.h"

namespace korvel_test {

namespace {

// The last header word written is at 36, so the header ends at 40 and the first record slot starts
// right there.
constexpr uint32_t headerSize = 40;
constexpr uint32_t recordStride = 112; // records need not be packed
constexpr uint32_t ddsHeaderSize = 128;

// Overwrites four bytes in place, low byte first, and never grows the buffer, so at + 4 must lie
// within it.
void storeU32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Both branches of the pixel format write eight words, which keeps the header at 128 bytes
// whatever the format.
Bytes ddsHeader(const Mh2TextureSource& t)
{
    Bytes h;
    putText(h, "DDS ");
    putU32(h, 124);
    putU32(h, 0x000A1007); // caps, height, width, pixel format, mip count, linear size
    putU32(h, t.height);
    putU32(h, t.width);
    // The linear size covers level 0 alone, not the whole chain.
    putU32(h, t.levels.empty() ? 0 : static_cast<uint32_t>(t.levels[0].size()));
    putU32(h, 0);
    putU32(h, static_cast<uint32_t>(t.levels.size()));
    // These eleven words take up bytes 32 to 75, the area writePcTcdt fills when staleBytes is
    // set.
    for (int i = 0; i < 11; ++i)
        putU32(h, 0);
    putU32(h, 32); // pixel format at 76
    if (t.format == Mh2Format::bgra32) {
        putU32(h, 0x41); // RGB with alpha
        putU32(h, 0);
        putU32(h, 32);
        // Masks apply to a little-endian word: blue has the lowest byte, so a pixel lies in memory
        // as blue, green, red, alpha.
        putU32(h, 0x00FF0000);
        putU32(h, 0x0000FF00);
        putU32(h, 0x000000FF);
        putU32(h, 0xFF000000);
    } else {
        putU32(h, 0x4); // four-character code at 84
        putText(h, t.format == Mh2Format::dxt1 ? "DXT1" : t.format == Mh2Format::dxt3 ? "DXT3" : "DXT5");
        for (int i = 0; i < 5; ++i)
            putU32(h, 0);
    }
    putU32(h, 0x401008); // complex, texture, mipmap
    for (int i = 0; i < 4; ++i)
        putU32(h, 0);
    // Both dictionary writers count on this length; writeTcdt reserves ddsHeaderSize for each
    // block before building it, and a longer header would run into the next block.
    if (h.size() != ddsHeaderSize)
        throw std::logic_error("DDS header size");
    return h;
}

} // namespace

// Halves each side separately, rounding down and stopping at 1, until both are 1. 32 x 16 gives
// 32x16, 16x8, 8x4, 4x2, 2x1, 1x1: six levels.
unsigned fullMipCount(uint32_t width, uint32_t height)
{
    unsigned n = 1;
    while (width > 1 || height > 1) {
        width = std::max(width / 2, 1u);
        height = std::max(height / 2, 1u);
        ++n;
    }
    return n;
}

Mh2TextureSource makeMh2Texture(const std::string& name, uint32_t width, uint32_t height, Mh2Format format,
                                unsigned levelCount, unsigned seed)
{
    Mh2TextureSource t;
    t.name = name;
    t.width = width;
    t.height = height;
    t.format = format;
    Bytes image = makeBgraImage(width, height, seed);
    uint32_t w = width, h = height;
    for (unsigned i = 0; i < levelCount; ++i) {
        // The enum's values 1, 3 and 5 go straight to encodeDxt as the DXT kind, so they can't be
        // renumbered freely.
        t.levels.push_back(format == Mh2Format::bgra32 ? image : encodeDxt(image, w, h, static_cast<unsigned>(format)));
        // The next level is reduced from raw pixels, never from encoded blocks. It needs the
        // current w and h, so they are halved only afterwards.
        image = halveBgraImage(image, w, h);
        w = std::max(w / 2, 1u);
        h = std::max(h / 2, 1u);
    }
    return t;
}

// Works in two passes: the first fixes every record and block position, the second fills a buffer
// of that exact size. Record slots follow recordOrder, while the links and the pixel blocks follow
// texture order.
Bytes writeTcdt(const std::vector<Mh2TextureSource>& textures, const std::vector<size_t>& recordOrder,
                Mh2Layout* layout)
{
    const size_t n = textures.size();
    std::vector<size_t> order = recordOrder;
    if (order.empty())
        for (size_t i = 0; i < n; ++i)
            order.push_back(i);
    if (order.size() != n)
        throw std::invalid_argument("record order must name every texture once");

    Mh2Layout where;
    where.records.resize(n);
    // Inverts the order list from slot to texture. With {2, 0, 1}, texture 2 gets 40, texture 0
    // gets 152 and texture 1 gets 264.
    for (size_t slot = 0; slot < n; ++slot)
        where.records[order[slot]] = headerSize + static_cast<uint32_t>(slot) * recordStride;
    uint32_t position = headerSize + static_cast<uint32_t>(n) * recordStride;
    for (const Mh2TextureSource& t : textures) {
        // Rounds up to a multiple of 16: three records end at 376, so the first block starts at
        // 384.
        position = (position + 15) & ~15u;
        where.pixelBlocks.push_back(position);
        position += ddsHeaderSize;
        for (const Bytes& level : t.levels)
            position += static_cast<uint32_t>(level.size());
    }

    Bytes file(position, 0);
    std::memcpy(file.data(), "TCDT", 4);
    storeU32(file, 4, 0x00000001); // version-like words the reader skips
    storeU32(file, 32, static_cast<uint32_t>(n));
    // The chain starts at texture 0 wherever its record lies, which is 152 for the order {2, 0,
    // 1}.
    storeU32(file, 36, n ? where.records[0] : headerSize);
    for (size_t i = 0; i < n; ++i) {
        const Mh2TextureSource& t = textures[i];
        const uint32_t r = where.records[i];
        // The last record's link is never followed.
        storeU32(file, r + mh2Record::nextOffset, i + 1 < n ? where.records[i + 1] : 0xFFFFFFF0u);
        storeU32(file, r + 4, 0xABCD0000u + static_cast<uint32_t>(i));
        // A name of 64 bytes or more fills the field up to the width at 72 and leaves no
        // terminating zero.
        std::memcpy(&file[r + mh2Record::name], t.name.data(), std::min<size_t>(t.name.size(), 64));
        storeU32(file, r + mh2Record::width, t.width);
        storeU32(file, r + mh2Record::height, t.height);
        const uint32_t bits = t.format == Mh2Format::bgra32 ? 32 : t.format == Mh2Format::dxt1 ? 4 : 8;
        storeU32(file, r + mh2Record::bitsPerPixel, bits);
        // The size of the smallest storable unit: 8 bytes for a DXT1 block, 16 for a DXT3 or DXT5
        // block, 4 for a single BGRA pixel.
        storeU32(file, r + mh2Record::minLevelSize, t.format == Mh2Format::bgra32 ? 4 : 2 * bits);
        file[r + mh2Record::levelCount] = static_cast<uint8_t>(t.levels.size());
        storeU32(file, r + mh2Record::pixelDataOffset, where.pixelBlocks[i]);
        // Counts the DDS header and the levels but not the alignment gap after them.
        uint32_t size = ddsHeaderSize;
        for (const Bytes& level : t.levels)
            size += static_cast<uint32_t>(level.size());
        storeU32(file, r + mh2Record::pixelDataSize, size);

        Bytes block = ddsHeader(t);
        for (const Bytes& level : t.levels)
            block.insert(block.end(), level.begin(), level.end());
        std::copy(block.begin(), block.end(), file.begin() + where.pixelBlocks[i]);
    }
    if (layout)
        *layout = where;
    return file;
}

// Builds the blocks first because their sizes decide the positions; the relocation table then
// needs those positions, and the file size needs the table's length.
Bytes writePcTcdt(const std::vector<Mh2TextureSource>& textures, const Mh2PcLayout& options)
{
    const size_t n = textures.size();
    constexpr uint32_t pcRecordSize = 112, pcHeaderSize = 48;
    // Rounds up to 32. The first record goes from 48 to 64 and ends at 176, so a block following
    // it starts at 192.
    auto align = [](uint32_t v) { return (v + 31) & ~31u; };
    std::vector<Bytes> blocks;
    for (const Mh2TextureSource& t : textures) {
        Bytes block = ddsHeader(t);
        if (options.staleBytes)
            for (uint32_t i = 0; i < 44; ++i)
                block[32 + i] = static_cast<uint8_t>('a' + i % 26); // a tool's tag
        for (const Bytes& level : t.levels)
            block.insert(block.end(), level.begin(), level.end());
        blocks.push_back(std::move(block));
    }
    std::vector<uint32_t> records(n), pixels(n);
    uint32_t at = pcHeaderSize;
    if (options.recordsFirst) {
        for (size_t i = 0; i < n; ++i)
            at = (records[i] = align(at)) + pcRecordSize;
        for (size_t i = 0; i < n; ++i)
            at = (pixels[i] = align(at)) + static_cast<uint32_t>(blocks[i].size());
    } else {
        for (size_t i = 0; i < n; ++i) {
            records[i] = align(at);
            pixels[i] = align(records[i] + pcRecordSize);
            at = pixels[i] + static_cast<uint32_t>(blocks[i].size());
        }
    }
    const uint32_t tableAt = at;
    std::vector<uint32_t> table;
    // Both positions are below any record's, so the sort further down keeps them in front.
    if (!options.headerEntriesLast)
        table = {0x24, 0x28};
    for (size_t k = 0; k < n; ++k) {
        // Ascending: the records in file order.
        table.push_back(records[k]);
        // Besides the next link at + 0, the words at 4 (previous link) and 96 (pixel data) hold
        // file offsets. A record at 64 therefore adds 64, 68 and 160.
        table.push_back(records[k] + 4);
        table.push_back(records[k] + 96);
    }
    std::sort(table.begin(), table.end());
    if (options.headerEntriesLast) {
        // Appended after the sort, which would otherwise move them back to the front.
        table.push_back(0x24);
        table.push_back(0x28);
    }
    Bytes file(tableAt + table.size() * 4, 0);
    std::memcpy(file.data(), "TCDT", 4);
    storeU32(file, 4, 1);
    storeU32(file, 8, static_cast<uint32_t>(file.size()));
    storeU32(file, 12, tableAt);
    storeU32(file, 16, tableAt);
    storeU32(file, 20, static_cast<uint32_t>(table.size()));
    storeU32(file, 32, static_cast<uint32_t>(n));
    // The words at 36 and 40 act as the list's own node, with next and previous links laid out as
    // in a record. An empty list points back at 0x24, as do the outer links of the first and last
    // records.
    storeU32(file, 36, n ? records.front() : 0x24);
    storeU32(file, 40, n ? records.back() : 0x24);
    for (size_t i = 0; i < n; ++i) {
        const Mh2TextureSource& t = textures[i];
        const uint32_t r = records[i];
        storeU32(file, r + 0, i + 1 < n ? records[i + 1] : 0x24);
        storeU32(file, r + 4, i > 0 ? records[i - 1] : 0x24);
        // Stopping at 31 bytes keeps byte 39 zero, so the name ends before the stale bytes that
        // start at 40.
        std::memcpy(&file[r + 8], t.name.data(), std::min<size_t>(t.name.size(), 31));
        if (options.staleBytes) {
            for (uint32_t k = 0; k < 32; ++k)
                file[r + 40 + k] = static_cast<uint8_t>(0x80 + k + i);
            // The level count is the single byte at 92. With six levels, a 32-bit read there would
            // give 0xCFCECD06.
            file[r + 93] = 0xCD;
            file[r + 94] = 0xCE;
            file[r + 95] = 0xCF;
            file[r + 101] = 0x5A;
        }
        const uint32_t bits = t.format == Mh2Format::bgra32 ? 32 : t.format == Mh2Format::dxt1 ? 4 : 8;
        storeU32(file, r + mh2Record::width, t.width);
        storeU32(file, r + mh2Record::height, t.height);
        storeU32(file, r + mh2Record::bitsPerPixel, bits);
        storeU32(file, r + 84, t.width * bits / 8);
        storeU32(file, r + mh2Record::minLevelSize, t.format == Mh2Format::bgra32 ? 4 : 2 * bits);
        file[r + mh2Record::levelCount] = static_cast<uint8_t>(t.levels.size());
        storeU32(file, r + mh2Record::pixelDataOffset, pixels[i]);
        // DXT3 and DXT5 share the value 3, so only the four-character code in the DDS header tells
        // them apart.
        file[r + 100] = t.format == Mh2Format::dxt1 ? 1 : t.format == Mh2Format::bgra32 ? 0 : 3;
        storeU32(file, r + mh2Record::pixelDataSize, static_cast<uint32_t>(blocks[i].size()));
        std::copy(blocks[i].begin(), blocks[i].end(), file.begin() + pixels[i]);
    }
    for (size_t j = 0; j < table.size(); ++j)
        storeU32(file, tableAt + 4 * j, table[j]);
    return file;
}

Bytes compressZ2hm(const Bytes& tcdt, int level)
{
    Bytes file;
    putText(file, "Z2HM");
    // The length before compression, not that of the stream that follows.
    putU32(file, static_cast<uint32_t>(tcdt.size()));
    const Bytes stream = zlibCompress(tcdt, level);
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

std::vector<Mh2TextureSource> mh2SampleTextures()
{
    return {
        makeMh2Texture("crate_wood", 32, 32, Mh2Format::dxt1, fullMipCount(32, 32), 21),
        makeMh2Texture("fence_alpha", 32, 16, Mh2Format::dxt5, fullMipCount(32, 16), 22),
        makeMh2Texture("blood_decal", 16, 16, Mh2Format::bgra32, 1, 23),
    };
}

// The 32-bit texture's record comes first in the file although the chain reaches it last, so
// reading records in file order would give the wrong sequence.
Bytes mh2SamplePlain() { return writeTcdt(mh2SampleTextures(), {2, 0, 1}); }

Bytes mh2Sample() { return compressZ2hm(mh2SamplePlain(), 9); }

} // namespace korvel_test
