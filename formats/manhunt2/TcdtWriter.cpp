// Laying out and writing Manhunt 2 PC dictionaries.
//
// The frame: a 48-byte header ("TCDT", 1, the dictionary size, the relocation
// table's offset twice and its entry count, the texture count, the first and
// the last record), then records of 112 bytes and DDS pixel blocks, each on a
// 32-byte boundary, gaps zero, and the relocation table right after the last
// of them. The records form a list that runs through the header: the first
// record's `previous` and the last one's `next` hold 0x24, the address of the
// header's "first record" field. The table lists every pointer field (0x24,
// 0x28 and per record `next`, `previous` and the pixel block offset), which
// the game relocates by its load address.
#include "formats/manhunt2/TcdtWriter.h"

#include <algorithm>
#include <cstring>

#include "deflate/ZlibCompress.h"
#include "formats/manhunt2/Mh2TextureRecord.h"
#include "texture/DdsImage.h"
#include "texture/PixelFormat.h"

namespace {

constexpr unsigned headerSize = 48;
// The part of the header the reader needs: a record may begin after it.
constexpr unsigned headerReadSize = 40;
constexpr unsigned headerFirstRecord = 0x24;
constexpr unsigned headerLastRecord = 0x28;
constexpr unsigned headerDataSize = 0x08;
constexpr unsigned headerTableOffset = 0x0C;
constexpr unsigned headerTableOffsetAgain = 0x10;
constexpr unsigned headerTableCount = 0x14;
constexpr unsigned headerTextureCount = 0x20;

constexpr unsigned recordSize = 112;
constexpr unsigned recordReadSize = Mh2TextureRecord::size;
constexpr unsigned recordNext = 0, recordPrevious = 4, recordName = 8, recordNameSize = 32, recordWidth = 72,
                   recordHeight = 76, recordBitsPerPixel = 80, recordPitch = 84, recordBlockSize = 88,
                   recordLevelCount = 92, recordPixelOffset = 96, recordKind = 100, recordPixelSize = 104;

constexpr unsigned alignment = 32;

// The largest dictionary written: offsets are 32-bit, and the reader takes
// files below 2 GiB.
constexpr uint64_t largestDictionary = 0x7FFFFFFFu;

unsigned levelCountOf(const RwTextureNativeSection& texture) { return texture.levels.levelCount(); }


uint64_t alignUp(uint64_t value) { return (value + alignment - 1) / alignment * alignment; }

// The record values that follow a texture's format: bits per pixel (which
// sizes the levels for the reader), the size of one 4x4 block (the smallest
// level), and the low byte at offset 100, 1 with DXT1 and 2 with the other
// DXT formats in retail files (its meaning is unknown).
struct RecordKind {
    uint32_t bitsPerPixel;
    uint32_t blockSize;
    uint8_t kindByte;
};

// Callers have checked that the texture has a format (requireMh2PcFormat).
PixelFormat formatOf(const RsTexture& texture) { return *pixelFormatOf(texture); }

RecordKind recordKindOf(const RsTexture& texture)
{
    const PixelFormat format = formatOf(texture);
    if (!isDxt(format))
        return {32, 4, 0};
    // DXT packs 16 pixels into a block: 8 bytes are 4 bits a pixel.
    const unsigned block = blockBytes(format);
    return {block / 2, block, static_cast<uint8_t>(format == PixelFormat::dxt1 ? 1 : 2)};
}

// The 128-byte DDS header of a texture. `previous` is the header of the pixel
// block replaced, or nullptr: what it holds beyond the texture's own fields
// (the encoding tool's tag in the reserved area) is kept.
void writeDdsHeader(uint8_t* at, const RwTextureNativeSection& texture, const uint8_t* previous)
{
    uint32_t firstLevel = 0;
    texture.levels.forEachLevel([&, first = true](const uint8_t*, unsigned size) mutable {
        if (first)
            firstLevel = size;
        first = false;
    });
    storeDdsHeader(at, formatOf(texture), texture.width, texture.height, levelCountOf(texture), firstLevel, previous);
}

// The pixel block of a texture: its DDS header and every level.
void writePixelBlock(uint8_t* at, const RwTextureNativeSection& texture, const uint8_t* previous)
{
    writeDdsHeader(at, texture, previous);
    uint8_t* level = at + ddsHeaderSize;
    texture.levels.forEachLevel([&](const uint8_t* bytes, unsigned size) {
        if (size)
            std::memcpy(level, bytes, size);
        level += size;
    });
}

// The record fields that describe the texture; the pixel block's offset and
// size are set by the caller.
void describeTexture(uint8_t* record, const RwTextureNativeSection& texture, bool keepKindByte)
{
    const RecordKind kind = recordKindOf(texture);
    storeLE32(record + recordWidth, texture.width);
    storeLE32(record + recordHeight, texture.height);
    storeLE32(record + recordBitsPerPixel, kind.bitsPerPixel);
    storeLE32(record + recordPitch, uint32_t(uint64_t(texture.width) * kind.bitsPerPixel / 8));
    storeLE32(record + recordBlockSize, kind.blockSize);
    record[recordLevelCount] = static_cast<uint8_t>(levelCountOf(texture));
    if (!keepKindByte)
        record[recordKind] = kind.kindByte;
}

[[noreturn]] void throwTooLarge(uint64_t size)
{
    throw RsString("the Manhunt 2 tex file would take %u MiB: a dictionary holds less than 2 GiB", 96,
                   static_cast<unsigned>(std::min<uint64_t>(size >> 20, 0xFFFFFFFFu)));
}

// Reads the record of a written texture back as the reader does and checks
// that it gives the texture's levels: a DXT chain the record's fields can't
// describe (sides that are not powers of two) would convert to other levels
// than the ones written.
void verifyWritten(BufferStream& result, unsigned recordAt, const RwTextureNativeSection& texture)
{
    // With sides that are powers of two the reader's rule gives exactly the
    // chain of whole DXT levels, which the caller has checked; reading the
    // block back would only cost a copy of it.
    auto powerOfTwo = [](unsigned side) { return side != 0 && (side & (side - 1)) == 0; };
    if (powerOfTwo(texture.width) && powerOfTwo(texture.height))
        return;
    uint8_t bytes[Mh2TextureRecord::size];
    std::memcpy(bytes, result.bytes() + recordAt, sizeof bytes);
    const Mh2TextureRecord record(bytes);
    Mh2Texture check;
    bool same = true;
    try {
        readMh2Texture(check, result, record);
    } catch (const RsString&) {
        same = false;
    }
    // 32-bit pixel blocks are read as their first level alone.
    const unsigned compared = isDxt(formatOf(texture)) ? levelCountOf(texture) : 1;
    if (same && check.mipSizes.count < compared)
        same = false;
    unsigned i = 0;
    texture.levels.forEachLevel([&](const uint8_t*, unsigned size) {
        if (same && i < compared && check.mipSizes.data[i] != size)
            same = false;
        ++i;
    });
    if (!same)
        throw RsString("the texture %s (%u x %u) has mip levels that a Manhunt 2 record can't describe: the game "
                       "works them out from the sides, which must be powers of two",
                       160, texture.name.c_str(), texture.width, texture.height);
}

// One record or pixel block of a dictionary being rewritten.
struct Piece {
    uint64_t oldStart;
    uint64_t oldSize;
    uint64_t newStart = 0;
    uint64_t newSize = 0;
    unsigned texture;
    bool record;
};

} // namespace

void requireMh2PcFormat(const RsTexture& texture)
{
    const std::optional<PixelFormat> format = pixelFormatOf(texture);
    if (format && *format != PixelFormat::dxt2 && *format != PixelFormat::dxt4)
        return;
    throw RsString("the texture %s is %s: a Manhunt 2 tex file holds DXT1, DXT3, DXT5 and 32-bit textures", 128,
                   texture.name.c_str(), format ? pixelFormatName(*format) : "in no known format");
}

void rewriteTcdt(BufferStream& result, BufferStream& original, const Tcdt& tcdt,
                 const std::vector<const RwTextureNativeSection*>& replacements)
{
    const uint8_t* in = original.bytes();
    const uint64_t dataSize = original.count;
    const unsigned textures = tcdt.count;

    // Every record and pixel block, in file order. The reader has checked
    // that each lies inside the data.
    std::vector<Piece> pieces;
    pieces.reserve(uint64_t(textures) * 2);
    for (unsigned i = 0; i < textures; ++i) {
        const unsigned at = tcdt.recordOffsets.data[i];
        pieces.push_back({at, recordReadSize, 0, 0, i, true});
        pieces.push_back({loadLE32(in + at + recordPixelOffset), loadLE32(in + at + recordPixelSize), 0, 0, i, false});
    }
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const Piece& a, const Piece& b) { return a.oldStart < b.oldStart; });
    uint64_t end = headerReadSize;
    for (const Piece& piece : pieces) {
        if (piece.oldStart < end)
            throw RsString("this Manhunt 2 tex file can't be written again: its header, records and pixel blocks "
                           "overlap at offset %u",
                           128, static_cast<unsigned>(piece.oldStart));
        end = piece.oldStart + piece.oldSize;
    }
    // A PC record is 112 bytes, the last 4 zero; the reader needs 108, and
    // files that pack records closer keep them so.
    for (size_t k = 0; k < pieces.size(); ++k) {
        if (!pieces[k].record)
            continue;
        const uint64_t limit = k + 1 < pieces.size() ? pieces[k + 1].oldStart : dataSize;
        pieces[k].oldSize = std::min<uint64_t>(recordSize, limit - pieces[k].oldStart);
    }
    const uint64_t header = std::min<uint64_t>(headerSize, pieces.empty() ? dataSize : pieces.front().oldStart);
    const uint64_t piecesEnd = pieces.empty() ? header : pieces.back().oldStart + pieces.back().oldSize;

    // The relocation table, when the header names one after the last piece.
    uint64_t tableAt = 0, tableCount = 0;
    if (header >= headerTableCount + 4) {
        tableAt = loadLE32(in + headerTableOffset);
        tableCount = loadLE32(in + headerTableCount);
        if (tableCount == 0 || tableAt < piecesEnd || tableAt + tableCount * 4 > dataSize)
            tableAt = tableCount = 0;
    }

    // Lay out: each piece keeps its place modulo 32 and moves by the least
    // multiple of 32 that puts it after the one before. So what was aligned
    // stays aligned, and nothing moves in a dictionary without changes.
    uint64_t at = header;
    for (Piece& piece : pieces) {
        const RwTextureNativeSection* replacement = replacements[piece.texture];
        piece.newSize = !piece.record && replacement ? ddsHeaderSize + replacement->levels.byteCount() : piece.oldSize;
        piece.newStart = piece.oldStart;
        if (at > piece.oldStart)
            piece.newStart += alignUp(at - piece.oldStart);
        else
            piece.newStart -= (piece.oldStart - at) / alignment * alignment;
        at = piece.newStart + piece.newSize;
        if (at > largestDictionary)
            throwTooLarge(at);
    }
    const uint64_t newTableAt = tableCount ? at + (tableAt - piecesEnd) : 0;
    const uint64_t newSize = at + (dataSize - piecesEnd);
    if (newSize > largestDictionary)
        throwTooLarge(newSize);

    // Offsets into a piece move with it; others (the header's own fields,
    // values that point nowhere) stay.
    auto moved = [&](uint32_t offset) -> uint32_t {
        auto after = std::upper_bound(pieces.begin(), pieces.end(), uint64_t(offset),
                                      [](uint64_t value, const Piece& piece) { return value < piece.oldStart; });
        if (after == pieces.begin())
            return offset;
        const Piece& piece = *(after - 1);
        if (offset >= piece.oldStart + std::max<uint64_t>(piece.oldSize, 1))
            return offset;
        return static_cast<uint32_t>(piece.newStart + (offset - piece.oldStart));
    };

    result.resize(static_cast<unsigned>(newSize));
    uint8_t* out = result.bytes();
    std::memcpy(out, in, static_cast<size_t>(header));
    uint64_t oldEnd = header, newEnd = header;
    for (const Piece& piece : pieces) {
        // A gap that kept its length keeps its bytes; others are zero.
        if (piece.oldStart - oldEnd == piece.newStart - newEnd)
            std::memcpy(out + newEnd, in + oldEnd, static_cast<size_t>(piece.oldStart - oldEnd));
        else
            std::memset(out + newEnd, 0, static_cast<size_t>(piece.newStart - newEnd));
        uint8_t* to = out + piece.newStart;
        const RwTextureNativeSection* replacement = replacements[piece.texture];
        if (piece.record) {
            std::memcpy(to, in + piece.oldStart, static_cast<size_t>(piece.oldSize));
            storeLE32(to + recordNext, moved(loadLE32(to + recordNext)));
            storeLE32(to + recordPrevious, moved(loadLE32(to + recordPrevious)));
            storeLE32(to + recordPixelOffset, moved(loadLE32(to + recordPixelOffset)));
            if (replacement) {
                const bool sameKind = loadLE32(to + recordBitsPerPixel) == recordKindOf(*replacement).bitsPerPixel;
                describeTexture(to, *replacement, sameKind);
            }
        } else if (replacement) {
            const uint8_t* previous = piece.oldSize >= ddsHeaderSize ? in + piece.oldStart : nullptr;
            writePixelBlock(to, *replacement, previous);
        } else {
            std::memcpy(to, in + piece.oldStart, static_cast<size_t>(piece.oldSize));
        }
        oldEnd = piece.oldStart + piece.oldSize;
        newEnd = piece.newStart + piece.newSize;
    }
    // The pixel block sizes of replaced textures, now that the blocks are laid out.
    for (const Piece& piece : pieces)
        if (!piece.record && replacements[piece.texture]) {
            const unsigned recordAt = moved(tcdt.recordOffsets.data[piece.texture]);
            storeLE32(out + recordAt + recordPixelSize, static_cast<uint32_t>(piece.newSize));
        }

    // What follows the last piece: the relocation table, its entries moved
    // with the fields they name, and any bytes around it as they were.
    if (tableCount) {
        std::memcpy(out + newEnd, in + piecesEnd, static_cast<size_t>(tableAt - piecesEnd));
        for (uint64_t j = 0; j < tableCount; ++j)
            storeLE32(out + newTableAt + 4 * j, moved(loadLE32(in + tableAt + 4 * j)));
        const uint64_t tableEnd = tableAt + tableCount * 4;
        std::memcpy(out + newTableAt + tableCount * 4, in + tableEnd, static_cast<size_t>(dataSize - tableEnd));
        storeLE32(out + headerTableOffset, static_cast<uint32_t>(newTableAt));
        if (loadLE32(in + headerTableOffsetAgain) == tableAt)
            storeLE32(out + headerTableOffsetAgain, static_cast<uint32_t>(newTableAt));
    } else {
        std::memcpy(out + newEnd, in + piecesEnd, static_cast<size_t>(dataSize - piecesEnd));
    }
    if (header >= headerLastRecord + 4) {
        storeLE32(out + headerFirstRecord, moved(loadLE32(in + headerFirstRecord)));
        storeLE32(out + headerLastRecord, moved(loadLE32(in + headerLastRecord)));
    } else if (header >= headerFirstRecord + 4) {
        storeLE32(out + headerFirstRecord, moved(loadLE32(in + headerFirstRecord)));
    }
    if (header >= headerDataSize + 4 && loadLE32(in + headerDataSize) == dataSize)
        storeLE32(out + headerDataSize, static_cast<uint32_t>(newSize));

    for (unsigned i = 0; i < textures; ++i)
        if (replacements[i])
            verifyWritten(result, moved(tcdt.recordOffsets.data[i]), *replacements[i]);
}

void packTcdt(BufferStream& result, const std::vector<const RwTextureNativeSection*>& textures)
{
    if (textures.empty())
        throw RsString("the TXD files hold no textures: a Manhunt 2 tex file needs at least one");
    const unsigned count = static_cast<unsigned>(textures.size());
    std::vector<uint64_t> records(count), blocks(count), blockSizes(count);
    uint64_t at = headerSize;
    for (unsigned i = 0; i < count; ++i) {
        const RwTextureNativeSection& texture = *textures[i];
        // The PC record's name field is 32 bytes, its NUL included.
        if (texture.name.length() >= recordNameSize)
            throw RsString("the texture name %s is longer than the 31 characters a Manhunt 2 record holds", 128,
                           texture.name.c_str());
        records[i] = alignUp(at);
        blocks[i] = alignUp(records[i] + recordSize);
        blockSizes[i] = ddsHeaderSize + texture.levels.byteCount();
        at = blocks[i] + blockSizes[i];
        if (at > largestDictionary)
            throwTooLarge(at);
    }
    const uint64_t tableAt = at;
    const uint64_t tableCount = 2 + uint64_t(count) * 3;
    const uint64_t size = tableAt + tableCount * 4;
    if (size > largestDictionary)
        throwTooLarge(size);

    result.resize(static_cast<unsigned>(size));
    uint8_t* out = result.bytes();
    std::memset(out, 0, static_cast<size_t>(size));
    std::memcpy(out, mh2DictionaryTag.value, 4);
    storeLE32(out + 4, 1);
    storeLE32(out + headerDataSize, static_cast<uint32_t>(size));
    storeLE32(out + headerTableOffset, static_cast<uint32_t>(tableAt));
    storeLE32(out + headerTableOffsetAgain, static_cast<uint32_t>(tableAt));
    storeLE32(out + headerTableCount, static_cast<uint32_t>(tableCount));
    storeLE32(out + headerTextureCount, count);
    storeLE32(out + headerFirstRecord, static_cast<uint32_t>(records.front()));
    storeLE32(out + headerLastRecord, static_cast<uint32_t>(records.back()));

    uint8_t* table = out + tableAt;
    storeLE32(table, headerFirstRecord);
    storeLE32(table + 4, headerLastRecord);
    table += 8;
    for (unsigned i = 0; i < count; ++i) {
        const RwTextureNativeSection& texture = *textures[i];
        uint8_t* record = out + records[i];
        storeLE32(record + recordNext, static_cast<uint32_t>(i + 1 < count ? records[i + 1] : headerFirstRecord));
        storeLE32(record + recordPrevious, static_cast<uint32_t>(i > 0 ? records[i - 1] : headerFirstRecord));
        std::memcpy(record + recordName, texture.name.c_str(), texture.name.length());
        describeTexture(record, texture, false);
        storeLE32(record + recordPixelOffset, static_cast<uint32_t>(blocks[i]));
        storeLE32(record + recordPixelSize, static_cast<uint32_t>(blockSizes[i]));
        writePixelBlock(out + blocks[i], texture, nullptr);
        storeLE32(table, static_cast<uint32_t>(records[i] + recordNext));
        storeLE32(table + 4, static_cast<uint32_t>(records[i] + recordPrevious));
        storeLE32(table + 8, static_cast<uint32_t>(records[i] + recordPixelOffset));
        table += 12;
    }
    for (unsigned i = 0; i < count; ++i)
        verifyWritten(result, static_cast<unsigned>(records[i]), *textures[i]);
}

void writeMh2File(RsOutStream& out, const BufferStream& plain, bool compressed)
{
    if (!compressed) {
        out.writeBlock(plain.bytes(), plain.count);
        return;
    }
    out.write(compressedMh2Tag.value, 4);
    out.writeUInt32(plain.count);
    writeZlibStream(out, plain.bytes(), plain.count);
}
