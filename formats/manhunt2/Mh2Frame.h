// The frame every Manhunt 2 dictionary shares on all four platforms: an
// optional zlib envelope, the header ("TCDT" little-endian on PC, PS2 and
// PSP; "TDCT" big-endian on Wii) and the list of texture records, each
// naming the next. Only the records and the pixel data differ per platform.
#pragma once

#include <functional>
#include <vector>

#include "formats/manhunt2/Mh2InStream.h"

class Mh2Frame {
public:
    // Opens the envelope of `file` (positioned at its start), checks the
    // magic and reads the texture count and the first record's offset.
    explicit Mh2Frame(RsInStream& file);
    Mh2Frame(const Mh2Frame&) = delete;
    Mh2Frame& operator=(const Mh2Frame&) = delete;

    // "TDCT": the header and every pointer are big-endian.
    bool wii() const { return bigEndian; }
    // A header or pointer field in the frame's byte order.
    uint32_t load32(const uint8_t* p) const { return bigEndian ? loadBE32(p) : loadLE32(p); }
    // The dictionary: the file, or the inflated envelope.
    RsInStream& data() { return in; }
    unsigned size() { return in.size(); }

    // Follows the record list from the header: the records of `recordSize`
    // bytes, in list order (their raw bytes back to back in `records`, their
    // offsets in `offsets`). A Wii count that disagrees with a list closed
    // through the header is read little-endian as one retail file stores it.
    void readRecords(unsigned recordSize);

    unsigned count = 0;              // textures, once readRecords has run
    uint32_t first = 0;              // offset of the first record
    std::vector<uint32_t> offsets;   // each record's offset, in list order
    std::vector<uint8_t> records;    // each record's bytes, in list order

    // The offset of the header's "first" field: the list closes through it.
    static constexpr uint32_t listHead = 0x24;

private:
    // Records reached from `first` before the list returns to the header; 0
    // when it does not return within what the dictionary can hold.
    unsigned closedListLength(unsigned recordSize);

    Mh2InStream in;
    bool bigEndian = false;
    uint8_t countField[4] = {};
};

// Writing the frame, on every platform: a dictionary rewritten with some of
// its pieces (records and their data blocks) changed, or a new one. The frame
// lays the pieces out, keeps the gaps, the header and the relocation table,
// moves every pointer with the piece it points into and closes the record
// list through the header; what a piece holds is the caller's.
class Mh2FrameWriter {
public:
    // One record or data block (pixels, palette, TPL, DDS file).
    struct Piece {
        unsigned texture = 0;
        unsigned kind = 0;          // record, or the caller's kind of data block
        uint64_t oldStart = 0, oldSize = 0; // in the original; nothing for a new piece
        uint64_t newStart = 0, newSize = 0;
        bool rewritten = false;     // the caller fills it; else it is copied
    };
    static constexpr unsigned record = 0;

    // `bigEndian`: "TDCT" (Wii). Pieces start on `alignment` boundaries (16
    // on PS2 and PSP, 32 on PC and Wii). `recordPointers`: the offsets in a
    // record of its pointer fields after `next` and `previous`, relocated
    // when not zero.
    Mh2FrameWriter(bool bigEndian, unsigned alignment, std::vector<unsigned> recordPointers);

    // A piece of the original: `size` bytes at `start`, of which a record
    // keeps at least `minSize` and otherwise no more than reach the next
    // piece (files that pack records closer keep them so). Returns its index.
    unsigned addOld(unsigned texture, unsigned kind, uint64_t start, uint64_t size, uint64_t minSize = 0);
    // A piece of a new dictionary, in list and file order.
    unsigned addNew(unsigned texture, unsigned kind, uint64_t size);
    // The piece gets `size` bytes that the caller fills.
    void rewrite(unsigned piece, uint64_t size);

    // Lays a rewrite of `original` (the plain dictionary) out: pieces keep
    // their place modulo the alignment and move by the least multiple of it
    // that puts each after the one before, so a dictionary without changes
    // stays as it is. Throws when pieces overlap or the result is too large.
    void layOut(const BufferStream& original);
    // Lays a new dictionary out: the 48-byte header, the pieces as added.
    void layOutNew();

    const Piece& piece(unsigned index) const { return pieces[index]; }
    // Where an offset of the original lies now.
    uint32_t moved(uint32_t offset) const;

    // Writes the dictionary. Kept pieces are copied; records keep their
    // bytes and their pointers follow; then `fill(piece, bytes)` writes each
    // rewritten piece (a record after its pointers are set, the other pieces
    // laid out already). A new dictionary's records are filled in list
    // order before the frame sets their `next` and `previous`.
    void write(BufferStream& result, const std::function<void(const Piece&, uint8_t*)>& fill);

    // A field in the frame's byte order.
    uint32_t load(const uint8_t* p) const { return bigEndian ? loadBE32(p) : loadLE32(p); }
    void store(uint8_t* p, uint32_t v) const { bigEndian ? storeBE32(p, v) : storeLE32(p, v); }

private:
    uint64_t alignUp(uint64_t value) const { return (value + alignment - 1) / alignment * alignment; }
    void writeRewrite(BufferStream& result, const std::function<void(const Piece&, uint8_t*)>& fill);
    void writeNew(BufferStream& result, const std::function<void(const Piece&, uint8_t*)>& fill);
    void relocateRecord(uint8_t* at) const;

    bool bigEndian;
    unsigned alignment;
    std::vector<unsigned> recordPointers;
    std::vector<Piece> pieces;
    std::vector<uint64_t> minSizes;
    std::vector<unsigned> order; // pieces in the original's file order
    const BufferStream* original = nullptr;
    uint64_t header = 0, piecesEnd = 0, newEnd = 0, newSize = 0;
    uint64_t tableAt = 0, tableCount = 0, newTableAt = 0;
    bool fresh = false;
};

// Writes the plain dictionary `plain` as a file: as it is, or in its envelope:
// "Z2HM" and the size little-endian (PC, PS2, PSP), "MH2Z" and the size
// big-endian (Wii), then a zlib stream of it.
void writeMh2File(RsOutStream& out, const BufferStream& plain, bool compressed, bool wii = false);
