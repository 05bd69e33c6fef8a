// Writing Manhunt 2 PC dictionaries: records of 112 bytes and DDS pixel
// blocks, each on a 32-byte boundary, in the frame every platform shares
// (Mh2Frame lays it out). A record's pointers are `next`, `previous` and the
// pixel block's offset.
#include "formats/manhunt2/TcdtWriter.h"

#include <algorithm>
#include <cstring>

#include "formats/manhunt2/Mh2Frame.h"
#include "formats/manhunt2/Mh2TextureRecord.h"
#include "texture/DdsImage.h"
#include "texture/PixelFormat.h"

namespace {

constexpr unsigned recordSize = 112;
constexpr unsigned recordReadSize = Mh2TextureRecord::size;
constexpr unsigned recordName = 8, recordNameSize = 32, recordWidth = 72,
                   recordHeight = 76, recordBitsPerPixel = 80, recordPitch = 84, recordBlockSize = 88,
                   recordLevelCount = 92, recordPixelOffset = 96, recordKind = 100, recordPixelSize = 104;

constexpr unsigned alignment = 32;

unsigned levelCountOf(const RwTextureNativeSection& texture) { return texture.levels.levelCount(); }

constexpr unsigned pixelBlock = 1; // the frame's kind of piece for a DDS file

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
    storeDdsHeader(at, formatOf(texture), texture.width, texture.height, levelCountOf(texture), firstLevel, previous,
                   texture.hasAlpha != 0);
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
    const unsigned textures = tcdt.count;
    Mh2FrameWriter frame(false, alignment, {recordPixelOffset});
    std::vector<unsigned> records(textures);
    for (unsigned i = 0; i < textures; ++i) {
        // The reader has checked that record and block lie inside the data.
        const unsigned at = tcdt.recordOffsets.data[i];
        records[i] = frame.addOld(i, Mh2FrameWriter::record, at, recordSize, recordReadSize);
        const unsigned block = frame.addOld(i, pixelBlock, loadLE32(in + at + recordPixelOffset),
                                            loadLE32(in + at + recordPixelSize));
        if (replacements[i]) {
            frame.rewrite(records[i], recordSize);
            frame.rewrite(block, ddsHeaderSize + replacements[i]->levels.byteCount());
        }
    }
    frame.layOut(original);
    std::vector<uint64_t> blockSizes(textures);
    frame.write(result, [&](const Mh2FrameWriter::Piece& piece, uint8_t* to) {
        const RwTextureNativeSection& replacement = *replacements[piece.texture];
        if (piece.kind == Mh2FrameWriter::record) {
            const bool sameKind = loadLE32(to + recordBitsPerPixel) == recordKindOf(replacement).bitsPerPixel;
            describeTexture(to, replacement, sameKind);
            const Mh2FrameWriter::Piece& block = frame.piece(records[piece.texture] + 1);
            storeLE32(to + recordPixelSize, static_cast<uint32_t>(block.newSize));
        } else {
            const uint8_t* previous = piece.oldSize >= ddsHeaderSize ? in + piece.oldStart : nullptr;
            writePixelBlock(to, replacement, previous);
        }
    });
    for (unsigned i = 0; i < textures; ++i)
        if (replacements[i])
            verifyWritten(result, static_cast<unsigned>(frame.piece(records[i]).newStart), *replacements[i]);
}

void packTcdt(BufferStream& result, const std::vector<const RwTextureNativeSection*>& textures)
{
    if (textures.empty())
        throw RsString("the TXD files hold no textures: a Manhunt 2 tex file needs at least one");
    const unsigned count = static_cast<unsigned>(textures.size());
    Mh2FrameWriter frame(false, alignment, {recordPixelOffset});
    std::vector<unsigned> records(count);
    for (unsigned i = 0; i < count; ++i) {
        const RwTextureNativeSection& texture = *textures[i];
        // The PC record's name field is 32 bytes, its NUL included.
        if (texture.name.length() >= recordNameSize)
            throw RsString("the texture name %s is longer than the 31 characters a Manhunt 2 record holds", 128,
                           texture.name.c_str());
        records[i] = frame.addNew(i, Mh2FrameWriter::record, recordSize);
        frame.addNew(i, pixelBlock, ddsHeaderSize + texture.levels.byteCount());
    }
    frame.layOutNew();
    frame.write(result, [&](const Mh2FrameWriter::Piece& piece, uint8_t* to) {
        const RwTextureNativeSection& texture = *textures[piece.texture];
        if (piece.kind == Mh2FrameWriter::record) {
            std::memcpy(to + recordName, texture.name.c_str(), texture.name.length());
            describeTexture(to, texture, false);
            const Mh2FrameWriter::Piece& block = frame.piece(records[piece.texture] + 1);
            storeLE32(to + recordPixelOffset, static_cast<uint32_t>(block.newStart));
            storeLE32(to + recordPixelSize, static_cast<uint32_t>(block.newSize));
        } else {
            writePixelBlock(to, texture, nullptr);
        }
    });
    for (unsigned i = 0; i < count; ++i)
        verifyWritten(result, static_cast<unsigned>(frame.piece(records[i]).newStart), *textures[i]);
}
