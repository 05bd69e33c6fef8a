// The input stream over a Bully texture file: a Gamebryo NIF file of version
// 20.3.0.9 in either byte order. It checks the header, reads the header's
// tables, keeps the texture blocks in memory and then reads one selected block
// at a time in the file's byte order.
#pragma once

#include "core/BufferStream.h"
#include "core/Strings.h"

// The block types the Bully reader uses; a block's type id is its type's
// position in this list plus one, 0 for every other type.
class NiTypeMap : private ObjContainer<SizedString> {
public:
    NiTypeMap(const char* first, const char* second, const char* third);

    // 1 + the position of `typeName` in the map, or 0.
    unsigned short typeId(const SizedString& typeName) const;
};

// Block type ids of the map below.
enum : unsigned short { niUnusedBlock = 0, niSourceTextureBlock = 1, niPixelDataBlock = 2, niPaletteBlock = 3 };

extern const SizedString nifHeaderLine; // "Gamebryo File Format, Version 20.3.0.9"
extern const NiTypeMap niTypeMap;       // NiSourceTexture, NiPixelData, NiPalette

class NifInStream : public EndianInStream {
public:
    // Reads arrays of N-byte values of a big-endian file: every N-byte group
    // of the inner stream's bytes comes out reversed.
    template <unsigned N>
    class BigEndianInStream : public EndianInStream {
    public:
        void read(void* destination, unsigned n) override;
    };

    // Checks the header and loads the blocks; afterwards block 0 is selected
    // and `file`, which stays the caller's, is no longer read.
    explicit NifInStream(RsInStream& file);
    NifInStream(const NifInStream&) = delete;
    NifInStream& operator=(const NifInStream&) = delete;
    virtual ~NifInStream() = default;

    // A 32-bit value in the file's byte order.
    unsigned readUInt32() override;

    // Makes block `index` the source of every further read. The block keeps
    // its read position between selections.
    void selectBlock(unsigned index);
    // The texture name for the string table entry `index`: the file name
    // without its directories and its last extension.
    RsString textureName(unsigned index) const;

    unsigned blockCount() const { return blockTypes.count; }
    // The type id of a block (niUnusedBlock for a block that was skipped).
    unsigned short blockType(unsigned index) const { return blockTypes.at(index); }

    unsigned stringCount() const { return stringStarts.count ? stringStarts.count - 1 : 0; }

    // Where the parts a writer copies lie in the file: the header's table of
    // block sizes, and each block (kept or skipped) with its size.
    unsigned blockSizeTableOffset() const { return sizeTableAt; }
    unsigned blockFileOffset(unsigned index) const { return blockFileStarts.at(index); }
    unsigned blockFileSize(unsigned index) const { return blockFileSizes.at(index); }
    // The end of the last block, where the footer begins.
    unsigned blocksEnd() const { return blocksEndAt; }

    uint8_t littleEndian = 1;
    BigEndianInStream<2> swap16;
    BigEndianInStream<4> swap32;
    DataArray<unsigned short> blockTypes;

private:
    void checkHeader(RsInStream& file);
    void loadBlocks(RsInStream& file);
    void readStrings();
    void setSource(RsInStream* source);

    // A header may declare one block per six bytes of file and one string per
    // four, so the tables take a few bytes per entry and no object each: a
    // hostile header costs memory in proportion to the file's size.
    //
    // The string table: every text one after another; string i runs from
    // stringStarts[i] to stringStarts[i + 1].
    DataArray<char> stringBytes;
    DataArray<unsigned> stringStarts;
    // The kept blocks' bytes one after another, and per block its start in
    // them, its size (0 for a skipped block) and the read position it had when
    // another block was selected.
    DataArray<char> keptBytes;
    DataArray<unsigned> blockStarts;
    DataArray<unsigned> blockSizes;
    DataArray<unsigned> blockPositions;
    // Reads the selected block; before any block is loaded, or in a file
    // without blocks, it is empty and every read fails cleanly.
    MemoryInStream selectedBlock;
    unsigned selected = 0;

    unsigned sizeTableAt = 0;
    unsigned blocksEndAt = 0;
    DataArray<unsigned> blockFileStarts;
    DataArray<unsigned> blockFileSizes;
};
