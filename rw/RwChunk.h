// RenderWare binary streams: a tree of chunks, each a 12-byte header (type,
// payload size, version stamp) followed by its payload. Every section class
// pairs its write with its size, in the same field order, so chunk sizes are
// known before anything is written.
#pragma once

#include "core/BufferStream.h"
#include "core/Strings.h"

// Every header this system writes carries this version stamp.
constexpr uint32_t rwVersionStamp = 0x1803FFFF;

// The RenderWare version a stamp names, as tools show it ("3.6.0.3"). Stamps
// of versions after 3.1.0.0 pack the version and a build number
// (0x1803FFFF: 3.6.0.3, build 0xFFFF); older ones hold the version shifted
// right by 8 (0x00000310: 3.1.0.0), and files use that form for later
// versions too (0x00000350: 3.5.0.0).
RsString rwVersionText(uint32_t stamp);

enum RwChunkType : uint32_t {
    rwStructChunk = 1,
    rwStringChunk = 2,
    rwExtensionChunk = 3,
    rwTextureNativeChunk = 21,
    rwTextureDictionaryChunk = 22,
};

struct RwChunkHeader {
    uint32_t type;
    uint32_t size;
    uint32_t version;

    void write(RsOutStream& out) const;
    // Reads a header and checks that its payload fits in the `limit` bytes that
    // are left of the enclosing chunk (or file) after the header.
    static RwChunkHeader read(RsInStream& in, unsigned limit);
};
static_assert(sizeof(RwChunkHeader) == 12, "a chunk header is 12 bytes");

void writeChunkHeader(RsOutStream& out, uint32_t type, uint32_t size);

// Reading a chunk file: `end` is the stream position where the enclosing chunk
// ends; nothing of a chunk may reach past it.
class RwContent {
public:
    virtual void writeSection(RsOutStream& out) = 0;
    virtual unsigned sectionSize() { return dataSize() + 12; }
    virtual void readSection(RsInStream& in, unsigned end) = 0;
    virtual unsigned dataSize() = 0;
    virtual void writeData(RsOutStream& out) = 0;
    virtual void readData(RsInStream& in, unsigned end) = 0;

    uint8_t loaded = 0;

protected:
    RwContent() = default;
    RwContent(const RwContent&) = default;
    RwContent& operator=(const RwContent&) = default;
    ~RwContent() = default;
};

template <uint32_t id>
class RwSection : public RwContent {
public:
    void writeSection(RsOutStream& out) override
    {
        writeChunkHeader(out, id, dataSize());
        writeData(out);
    }
    void readSection(RsInStream& in, unsigned end) override
    {
        unsigned position = in.tell();
        RwChunkHeader header = RwChunkHeader::read(in, end > position ? end - position : 0);
        if (header.type != id)
            throw RsString("unexpected RenderWare chunk: found type %u where type %u belongs", 80, header.type, id);
        unsigned chunkEnd = in.tell() + header.size;
        readData(in, chunkEnd);
        if (in.tell() > chunkEnd)
            throw RsString("malformed RenderWare chunk: chunk at position %u is larger than declared", 80, position);
        in.moveTo(chunkEnd);
        loaded = 1;
    }

protected:
    ~RwSection() = default;
};

// The text of a string chunk, zero-padded to a multiple of four bytes.
class RwStringSection : public RwSection<rwStringChunk>, public FourCCString {
public:
    unsigned dataSize() override { return count; }
    void writeData(RsOutStream& out) override { out.writeBlock(data, count); }
    void readData(RsInStream& in, unsigned end) override;
};

template <uint32_t id>
class RwSizedSection : public RwSection<id> {
public:
    // Computed once: a section's content must be complete before its size is
    // first asked for.
    unsigned dataSize() override
    {
        if (cachedSize < 0)
            cachedSize = static_cast<int32_t>(computeDataSize());
        return static_cast<unsigned>(cachedSize);
    }
    virtual unsigned computeDataSize() = 0;

    int32_t cachedSize = -1;

protected:
    ~RwSizedSection() = default;
};

// Payload: one struct chunk, then the child chunks.
template <uint32_t id>
class RwContainerSection : public RwSizedSection<id> {
public:
    unsigned computeDataSize() override { return structSize() + childrenSize() + 12; }
    void writeData(RsOutStream& out) override
    {
        writeChunkHeader(out, rwStructChunk, structSize());
        writeStruct(out);
        writeChildren(out);
    }
    virtual unsigned structSize() = 0;
    virtual unsigned childrenSize() = 0;
    virtual void writeStruct(RsOutStream& out) = 0;
    virtual void writeChildren(RsOutStream& out) = 0;

protected:
    ~RwContainerSection() = default;
};

// The children end with one extension chunk.
template <uint32_t id>
class RwExtendableContainerSection : public RwContainerSection<id> {
public:
    unsigned childrenSize() override
    {
        PtrArray<RwContent> extensionList = extensions();
        unsigned extensionTotal = 0;
        for (RwContent* section : extensionList)
            extensionTotal += section->sectionSize();
        extensionSize = extensionTotal;
        PtrArray<RwContent> childList = children();
        unsigned childTotal = 0;
        for (RwContent* section : childList)
            childTotal += section->sectionSize();
        return childTotal + extensionSize + 12;
    }
    void writeChildren(RsOutStream& out) override
    {
        for (RwContent* section : children())
            section->writeSection(out);
        writeChunkHeader(out, rwExtensionChunk, extensionSize);
        for (RwContent* section : extensions())
            section->writeSection(out);
    }
    virtual PtrArray<RwContent> children() { return PtrArray<RwContent>(); }
    virtual PtrArray<RwContent> extensions() { return PtrArray<RwContent>(); }

    uint32_t extensionSize = 0;

protected:
    ~RwExtendableContainerSection() = default;
};

// A struct holding the element count, then the elements as child chunks.
template <class T, uint32_t id>
class RwListSection : public RwContainerSection<id>, public ObjArray<T> {
public:
    unsigned structSize() override { return 4; }
    unsigned childrenSize() override
    {
        unsigned total = 0;
        for (T& element : *this)
            total += element.sectionSize();
        return total;
    }
    void writeStruct(RsOutStream& out) override { out.writeUInt32(this->count); }
    void writeChildren(RsOutStream& out) override
    {
        for (T& element : *this)
            element.writeSection(out);
    }
    // Reads the struct (the element count) and the elements.
    virtual void readStruct(RsInStream& in, unsigned end);
    void readData(RsInStream& in, unsigned end) override
    {
        readStruct(in, end);
        for (T& element : *this)
            element.readSection(in, end);
    }
};

template <class T, uint32_t id>
void RwListSection<T, id>::readStruct(RsInStream& in, unsigned end)
{
    unsigned position = in.tell();
    RwChunkHeader header = RwChunkHeader::read(in, end > position ? end - position : 0);
    if (header.type != rwStructChunk || header.size < 4)
        throw RsString("malformed RenderWare chunk: expected a struct of at least 4 bytes at position %u", 80,
                       position);
    unsigned structEnd = in.tell() + header.size;
    unsigned n = in.readUInt32();
    // Every element is a chunk of at least its 12-byte header.
    unsigned left = end > structEnd ? end - structEnd : 0;
    if (n > left / 12)
        throw RsString("malformed RenderWare chunk: %u elements cannot fit in %u bytes", 80, n, left);
    in.moveTo(structEnd);
    this->release();
    this->allocate(n, nullptr);
}
