// Reading the Manhunt 2 frame. Header: magic, 1, dictionary size, the
// relocation table's offset (twice) and entry count, 8 zero bytes, then at
// 0x20 the texture count and at 0x24 the first record (0x28: the last). The
// relocation table only serves the game's loader and is not read.
#include "formats/manhunt2/Mh2Frame.h"

#include <algorithm>
#include <cstring>

#include "deflate/ZlibCompress.h"

namespace {

// The constructor moves straight here, so the count and the first record's offset come from one
// move and two reads in a row.
constexpr unsigned countOffset = 0x20;

// In a rewrite this is an upper bound, because the header ends early when the first piece begins
// before it. In a new dictionary it is where placing starts: the first piece lands at 48 with an
// alignment of 16, at 64 with 32.
constexpr unsigned headerSize = 48;
// The part of the header the reader needs: a record may begin after it.
constexpr unsigned headerReadSize = 40;
constexpr unsigned headerDataSize = 0x08, headerTableOffset = 0x0C, headerTableOffsetAgain = 0x10,
                   headerTableCount = 0x14, headerLastRecord = 0x28;
constexpr unsigned recordNext = 0, recordPrevious = 4;
// The header acts as a node of a circular list: its field at 0x24 plays the part of `next` and the
// one at 0x28 that of `previous`. A link equal to 0x24 therefore means the end of the list.
constexpr unsigned listHead = Mh2Frame::listHead;

// The largest dictionary written: offsets are 32-bit, and the reader takes
// files below 2 GiB.
constexpr uint64_t largestDictionary = 0x7FFFFFFFu;

[[noreturn]] void throwTooLarge(uint64_t size)
{
    // The size is clamped before it is narrowed, so that a huge one is not reported as a small
    // one. 0x80000000 bytes come out as 2048 MiB.
    throw RsString("the Manhunt 2 tex file would take %u MiB: a dictionary holds less than 2 GiB", 96,
                   static_cast<unsigned>(std::min<uint64_t>(size >> 20, 0xFFFFFFFFu)));
}

} // namespace

Mh2Frame::Mh2Frame(RsInStream& file) : in(file)
{
    // The byte order comes from the dictionary's own tag, not from the envelope's, since the
    // stream has read the inner tag again after inflating. Every later load32 depends on it.
    bigEndian = in.tag == wiiDictionaryTag;
    if (!bigEndian)
        in.checkFormat(mh2DictionaryTag, "tex");
    in.moveTo(countOffset);
    // The raw bytes are kept because readRecords may have to decode them again in the other byte
    // order.
    in.read(countField, 4);
    count = load32(countField);
    uint8_t field[4];
    in.read(field, 4);
    first = load32(field);
}

// Follows the `next` links without storing anything. An empty list also gives 0, so the caller
// takes 0 as no evidence about the count.
unsigned Mh2Frame::closedListLength(unsigned recordSize)
{
    // Records that don't overlap can't outnumber this, so a longer walk must be going round a
    // loop. With 1000 bytes and 108-byte records the limit is 9, and a list of 9 still returns.
    const unsigned limit = size() / recordSize;
    uint32_t at = first;
    uint8_t next[4];
    for (unsigned n = 0; n <= limit; ++n) {
        if (at == listHead)
            return n;
        // The first test keeps the unsigned subtraction in the second from wrapping.
        if (at > size() || size() - at < recordSize)
            return 0;
        in.moveTo(at);
        in.read(next, 4);
        at = load32(next);
    }
    return 0;
}

void Mh2Frame::readRecords(unsigned recordSize)
{
    if (bigEndian) {
        const unsigned length = closedListLength(recordSize);
        // A count of 3 stored as 03 00 00 00 reads as 0x03000000 in big-endian order. It is
        // replaced when the list closes after 3 records and the little-endian reading agrees. This
        // must come before the bound below, which would reject the misread count.
        if (length != 0 && count != length && loadLE32(countField) == length)
            count = length;
    }
    // Every texture has a record of its own, so the data bound the count.
    const unsigned dataSize = size();
    // The product is taken in 64 bits so it can't wrap, and it is checked before the vectors are
    // sized from an untested count.
    if (static_cast<uint64_t>(count) * recordSize > dataSize)
        throw RsString("this Manhunt 2 tex file names %u textures, more than its %u bytes can hold", 96, count,
                       dataSize);
    offsets.resize(count);
    records.resize(size_t(count) * recordSize);
    uint32_t at = first;
    for (unsigned i = 0; i < count; ++i) {
        in.moveTo(at);
        uint8_t* record = records.data() + size_t(i) * recordSize;
        in.read(record, recordSize);
        offsets[i] = at;
        // `next` is the record's first field, so the link is decoded from the bytes just copied.
        at = load32(record);
    }
}

// Writing. The header: "TCDT" or "TDCT", 1, the dictionary size, the
// relocation table's offset twice and its entry count, the texture count,
// the first and the last record. The table lists every pointer field (0x24,
// 0x28 and per record `next`, `previous` and its data offsets), which the
// game relocates by its load address; it follows the last piece directly.

Mh2FrameWriter::Mh2FrameWriter(bool bigEndian, unsigned alignment, std::vector<unsigned> recordPointers)
    : bigEndian(bigEndian), alignment(alignment), recordPointers(std::move(recordPointers))
{
}

unsigned Mh2FrameWriter::addOld(unsigned texture, unsigned kind, uint64_t start, uint64_t size, uint64_t minSize)
{
    Piece piece;
    piece.texture = texture;
    piece.kind = kind;
    piece.oldStart = start;
    piece.oldSize = size;
    piece.newSize = size;
    pieces.push_back(piece);
    // This list grows in step with `pieces` and shares its indices. A smaller minimum is accepted
    // for records alone; a data block must be there in full.
    minSizes.push_back(kind == record && minSize ? minSize : size);
    return static_cast<unsigned>(pieces.size() - 1);
}

unsigned Mh2FrameWriter::addNew(unsigned texture, unsigned kind, uint64_t size)
{
    // One call switches the whole writer to the new-dictionary path, where nothing is copied from
    // an original.
    fresh = true;
    const unsigned index = addOld(texture, kind, 0, 0);
    rewrite(index, size);
    return index;
}

void Mh2FrameWriter::rewrite(unsigned index, uint64_t size)
{
    // The layout is computed from this size, so the call has to come before layOut or layOutNew.
    pieces[index].newSize = size;
    pieces[index].rewritten = true;
}

// Works in passes that depend on each other: sort by old offset, check for overlaps, trim the
// records, find the table, then place the pieces from front to back.
void Mh2FrameWriter::layOut(const BufferStream& from)
{
    // Just the address is kept, so the buffer must stay alive and unchanged until write has copied
    // from it.
    original = &from;
    const uint8_t* in = from.bytes();
    const uint64_t dataSize = from.count;
    order.resize(pieces.size());
    for (unsigned i = 0; i < order.size(); ++i)
        order[i] = i;
    // The sort is stable, so an empty block added before another piece at the same offset stays in
    // front of it and passes the overlap check.
    std::stable_sort(order.begin(), order.end(),
                     [&](unsigned a, unsigned b) { return pieces[a].oldStart < pieces[b].oldStart; });
    uint64_t end = headerReadSize;
    for (unsigned i : order) {
        if (pieces[i].oldStart < end)
            throw RsString("this Manhunt 2 tex file can't be written again: its header, records and data blocks "
                           "overlap at offset %u",
                           128, static_cast<unsigned>(pieces[i].oldStart));
        // The check uses the minimum size, since a record's full size may still reach into the
        // next piece and is trimmed afterwards.
        end = pieces[i].oldStart + minSizes[i];
        if (end > dataSize)
            throw RsString("this Manhunt 2 tex file can't be written again: a piece at offset %u runs past its end",
                           128, static_cast<unsigned>(pieces[i].oldStart));
    }
    // A record longer than its reader needs ends where the next piece starts.
    for (size_t k = 0; k < order.size(); ++k) {
        Piece& piece = pieces[order[k]];
        if (piece.kind != record)
            continue;
        const uint64_t limit = k + 1 < order.size() ? pieces[order[k + 1]].oldStart : dataSize;
        // A record added with size 128 and minimum 108 is cut to 112 when the next piece starts
        // 112 bytes after it.
        piece.oldSize = std::min<uint64_t>(piece.oldSize, limit - piece.oldStart);
        if (!piece.rewritten || piece.newSize > piece.oldSize)
            piece.newSize = piece.oldSize;
    }
    header = std::min<uint64_t>(headerSize, order.empty() ? dataSize : pieces[order.front()].oldStart);
    // Taken after the trimming above, because the last piece may be a record that was just cut.
    piecesEnd = order.empty() ? header : pieces[order.back()].oldStart + pieces[order.back()].oldSize;

    // The relocation table, when the header names one after the last piece.
    tableAt = tableCount = 0;
    if (header >= headerTableCount + 4) {
        tableAt = load(in + headerTableOffset);
        tableCount = load(in + headerTableCount);
        // A table that is empty, starts before the pieces end or runs past the data is treated as
        // absent; the bytes after the last piece are then copied unchanged.
        if (tableCount == 0 || tableAt < piecesEnd || tableAt + tableCount * 4 > dataSize)
            tableAt = tableCount = 0;
    }

    uint64_t at = header;
    for (unsigned i : order) {
        Piece& piece = pieces[i];
        piece.newStart = piece.oldStart;
        // With an alignment of 16 and an old start of 160, a previous end of 170 pushes the piece
        // to 176, and one of 120 lets it drop to 128. Both keep the old start's remainder modulo
        // 16.
        if (at > piece.oldStart)
            piece.newStart += alignUp(at - piece.oldStart);
        else
            piece.newStart -= (piece.oldStart - at) / alignment * alignment;
        at = piece.newStart + piece.newSize;
        // Checking here, in 64 bits, lets the new offsets be narrowed to 32 bits later without
        // loss.
        if (at > largestDictionary)
            throwTooLarge(at);
    }
    newEnd = at;
    // The table keeps its distance from the last piece and is not aligned anew: an end that goes
    // from 1000 to 1100 takes a table at 1008 to 1108.
    newTableAt = tableCount ? at + (tableAt - piecesEnd) : 0;
    newSize = at + (dataSize - piecesEnd);
    if (newSize > largestDictionary)
        throwTooLarge(newSize);
}

void Mh2FrameWriter::layOutNew()
{
    uint64_t at = headerSize;
    order.clear();
    for (unsigned i = 0; i < pieces.size(); ++i) {
        // New pieces start on true multiples of the alignment, unlike rewritten ones, which keep
        // their old remainder.
        pieces[i].newStart = alignUp(at);
        at = pieces[i].newStart + pieces[i].newSize;
        if (at > largestDictionary)
            throwTooLarge(at);
        order.push_back(i);
    }
    newEnd = at;
    // The final size is left to writeNew, because the table's length depends on which pointers the
    // caller fills in.
    newTableAt = at;
}

// Valid after layOut, which sorts `order` by old start as the binary search requires.
uint32_t Mh2FrameWriter::moved(uint32_t offset) const
{
    // Offsets into a piece move with it; others (the header's own fields,
    // values that point nowhere) stay.
    auto after = std::upper_bound(order.begin(), order.end(), uint64_t(offset),
                                  [&](uint64_t value, unsigned i) { return value < pieces[i].oldStart; });
    // Offsets before the first piece stay, which covers null pointers and links to the list head.
    if (after == order.begin())
        return offset;
    const Piece& piece = pieces[*(after - 1)];
    // An empty piece counts as one byte long, so a pointer to its start still follows it.
    if (offset >= piece.oldStart + std::max<uint64_t>(piece.oldSize, 1))
        return offset;
    // If a piece moved from 160 to 176, a pointer to 168 becomes 184.
    return static_cast<uint32_t>(piece.newStart + (offset - piece.oldStart));
}

void Mh2FrameWriter::relocateRecord(uint8_t* at) const
{
    store(at + recordNext, moved(load(at + recordNext)));
    store(at + recordPrevious, moved(load(at + recordPrevious)));
    for (unsigned field : recordPointers)
        store(at + field, moved(load(at + field)));
}

void Mh2FrameWriter::write(BufferStream& result, const std::function<void(const Piece&, uint8_t*)>& fill)
{
    if (fresh)
        writeNew(result, fill);
    else
        writeRewrite(result, fill);
}

void Mh2FrameWriter::writeRewrite(BufferStream& result, const std::function<void(const Piece&, uint8_t*)>& fill)
{
    const uint8_t* in = original->bytes();
    const uint64_t dataSize = original->count;
    result.resize(static_cast<unsigned>(newSize));
    uint8_t* out = result.bytes();
    std::memcpy(out, in, static_cast<size_t>(header));
    // Two cursors run side by side, one at the end of the last piece in the original and one in
    // the result; comparing the gaps after them shows whether the old filler still fits.
    uint64_t oldEnd = header, writtenEnd = header;
    for (unsigned i : order) {
        const Piece& piece = pieces[i];
        // A gap that kept its length keeps its bytes; others are zero.
        if (piece.oldStart - oldEnd == piece.newStart - writtenEnd)
            std::memcpy(out + writtenEnd, in + oldEnd, static_cast<size_t>(piece.oldStart - oldEnd));
        else
            std::memset(out + writtenEnd, 0, static_cast<size_t>(piece.newStart - writtenEnd));
        uint8_t* to = out + piece.newStart;
        if (piece.kind == record) {
            std::memcpy(to, in + piece.oldStart, static_cast<size_t>(piece.oldSize));
            // This happens for rewritten records too, so `fill` finds the old fields with their
            // pointers already moved.
            relocateRecord(to);
        } else if (!piece.rewritten) {
            std::memcpy(to, in + piece.oldStart, static_cast<size_t>(piece.oldSize));
        }
        oldEnd = piece.oldStart + piece.oldSize;
        writtenEnd = piece.newStart + piece.newSize;
    }
    // What follows the last piece: the relocation table, its entries moved
    // with the fields they name, and any bytes around it as they were.
    if (tableCount) {
        std::memcpy(out + writtenEnd, in + piecesEnd, static_cast<size_t>(tableAt - piecesEnd));
        // Entries are offsets of pointer fields, so those inside records move with their record
        // while the one for the list head stays.
        for (uint64_t j = 0; j < tableCount; ++j)
            store(out + newTableAt + 4 * j, moved(load(in + tableAt + 4 * j)));
        const uint64_t tableEnd = tableAt + tableCount * 4;
        std::memcpy(out + newTableAt + tableCount * 4, in + tableEnd, static_cast<size_t>(dataSize - tableEnd));
        store(out + headerTableOffset, static_cast<uint32_t>(newTableAt));
        // The second copy of the offset is updated if it agreed with the first; a differing value
        // is left as it was.
        if (load(in + headerTableOffsetAgain) == tableAt)
            store(out + headerTableOffsetAgain, static_cast<uint32_t>(newTableAt));
    } else {
        std::memcpy(out + writtenEnd, in + piecesEnd, static_cast<size_t>(dataSize - piecesEnd));
    }
    // When the first piece starts at 40, the header ends there and offset 0x28 already belongs to
    // that piece, so the last-record field must not be written.
    if (header >= headerLastRecord + 4) {
        store(out + listHead, moved(load(in + listHead)));
        store(out + headerLastRecord, moved(load(in + headerLastRecord)));
    } else if (header >= listHead + 4) {
        store(out + listHead, moved(load(in + listHead)));
    }
    // A size field that did not match the original data is kept as it was.
    if (header >= headerDataSize + 4 && load(in + headerDataSize) == dataSize)
        store(out + headerDataSize, static_cast<uint32_t>(newSize));
    // Rewritten pieces last, when every piece has its place.
    for (unsigned i : order)
        if (pieces[i].rewritten)
            fill(pieces[i], out + pieces[i].newStart);
}

void Mh2FrameWriter::writeNew(BufferStream& result, const std::function<void(const Piece&, uint8_t*)>& fill)
{
    std::vector<unsigned> records;
    for (unsigned i = 0; i < pieces.size(); ++i)
        if (pieces[i].kind == record)
            records.push_back(i);
    if (records.empty())
        throw RsString("a Manhunt 2 tex file needs at least one texture");
    const uint64_t count = records.size();
    // An upper bound that counts every pointer as set: 3 records with 2 pointers each give 2 + 3 *
    // 4 = 14 entries, or 56 bytes.
    tableCount = 2 + count * (2 + recordPointers.size());
    newSize = newTableAt + tableCount * 4;
    if (newSize > largestDictionary)
        throwTooLarge(newSize);
    result.resize(static_cast<unsigned>(newSize));
    uint8_t* out = result.bytes();
    // Clears the gaps between pieces too, and makes a pointer field that `fill` leaves alone count
    // as null when the table is built.
    std::memset(out, 0, static_cast<size_t>(newSize));
    std::memcpy(out, (bigEndian ? wiiDictionaryTag : mh2DictionaryTag).value, 4);
    store(out + 4, 1);
    store(out + headerDataSize, static_cast<uint32_t>(newSize));
    store(out + countOffset, static_cast<uint32_t>(count));
    store(out + listHead, static_cast<uint32_t>(pieces[records.front()].newStart));
    store(out + headerLastRecord, static_cast<uint32_t>(pieces[records.back()].newStart));
    // Filling comes before linking, so a caller may write a whole record without destroying its
    // links. Data pointers must be set to new offsets here, since this path relocates nothing.
    for (const Piece& piece : pieces)
        fill(piece, out + piece.newStart);

    uint8_t* table = out + newTableAt;
    store(table, listHead);
    store(table + 4, headerLastRecord);
    table += 8;
    for (size_t k = 0; k < records.size(); ++k) {
        const uint64_t at = pieces[records[k]].newStart;
        // The last record points back to the header, and so does the first one's `previous`; a
        // single record has 0x24 in both links.
        store(out + at + recordNext, static_cast<uint32_t>(k + 1 < count ? pieces[records[k + 1]].newStart : listHead));
        store(out + at + recordPrevious, static_cast<uint32_t>(k > 0 ? pieces[records[k - 1]].newStart : listHead));
        store(table, static_cast<uint32_t>(at + recordNext));
        store(table + 4, static_cast<uint32_t>(at + recordPrevious));
        table += 8;
        for (unsigned field : recordPointers)
            if (load(out + at + field) != 0) {
                store(table, static_cast<uint32_t>(at + field));
                table += 4;
            }
    }
    // Zero pointers are not listed: the table ends where its entries do.
    tableCount = static_cast<uint64_t>(table - (out + newTableAt)) / 4;
    // Null pointers left the table shorter than reserved, so the unused end is cut off.
    if (newTableAt + tableCount * 4 < newSize) {
        newSize = newTableAt + tableCount * 4;
        BufferStream trimmed(static_cast<unsigned>(newSize), out);
        result = trimmed;
        // The assignment may leave `result` with other storage, so the pointer is fetched again
        // before the header is finished.
        out = result.bytes();
    }
    // Replaces the provisional size written earlier, which still counted the null pointers.
    store(out + headerDataSize, static_cast<uint32_t>(newSize));
    store(out + headerTableOffset, static_cast<uint32_t>(newTableAt));
    store(out + headerTableOffsetAgain, static_cast<uint32_t>(newTableAt));
    store(out + headerTableCount, static_cast<uint32_t>(tableCount));
}

void writeMh2File(RsOutStream& out, const BufferStream& plain, bool compressed, bool wii)
{
    if (!compressed) {
        out.writeBlock(plain.bytes(), plain.count);
        return;
    }
    // The envelope stores the plain size, not the compressed one, because the reader hands it to
    // the inflator as the size to expect.
    uint8_t head[8];
    std::memcpy(head, (wii ? wiiEnvelopeTag : compressedMh2Tag).value, 4);
    if (wii)
        storeBE32(head + 4, plain.count);
    else
        storeLE32(head + 4, plain.count);
    out.write(head, 8);
    writeZlibStream(out, plain.bytes(), plain.count);
}
