// Memory streams: a fixed-size byte buffer that is at once a serialisable byte
// array, an input stream and an output stream; and filtered streams that read
// through another stream.
#pragma once

#include "core/Containers.h"

class BufferStream : public DataContainer<char>, public RsInStream, public RsOutStream {
public:
    explicit BufferStream(unsigned n = 0, const void* source = nullptr)
        : DataContainer<char>(n, static_cast<const char*>(source)) {}
    BufferStream(const BufferStream& other) : DataContainer<char>(other), RsInStream(), RsOutStream(), cursor(other.cursor) {}
    BufferStream& operator=(const BufferStream& other)
    {
        if (this != &other) {
            DataContainer<char>::operator=(other);
            cursor = other.cursor;
        }
        return *this;
    }

    void resize(unsigned n) override
    {
        DataContainer<char>::resize(n);
        cursor = 0;
    }
    void readHeader(RsInStream& in) override
    {
        DataContainer<char>::readHeader(in);
        cursor = 0;
    }

    void seek(unsigned position) override { cursor = position; }
    void skip(unsigned n) override { cursor += n; }
    unsigned size() override { return count; }
    void read(void* destination, unsigned n) override;
    void write(const void* source, unsigned n) override;
    // The next n bytes where they lie in the buffer, moving past them: a read
    // without a copy, failing as read does when fewer bytes are left. The
    // pointer is valid as long as the buffer keeps its storage.
    const uint8_t* readInPlace(unsigned n);
    unsigned tell() override { return cursor > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned>(cursor); }

    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(data); }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(data); }

private:
    // May lie past the end after seek or skip; the next read or write fails.
    uint64_t cursor = 0;
};

// A read-only stream over bytes that something else owns and keeps alive; it
// moves and fails exactly as a BufferStream holding the same bytes.
class MemoryInStream : public RsInStream {
public:
    // Reads `n` bytes at `start` from now on, from `position`.
    void view(const char* start, unsigned n, uint64_t position)
    {
        bytes = start;
        count = n;
        cursor = position;
    }

    void seek(unsigned position) override { cursor = position; }
    void skip(unsigned n) override { cursor += n; }
    unsigned size() override { return count; }
    void read(void* destination, unsigned n) override;
    unsigned tell() override { return cursor > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned>(cursor); }
    // The exact position, which may lie past the end after seek or skip.
    uint64_t position() const { return cursor; }

private:
    const char* bytes = nullptr;
    unsigned count = 0;
    uint64_t cursor = 0;
};

// Forwards every operation to `inner`, which it does not own.
class FilteredInStream : public RsInStream {
public:
    explicit FilteredInStream(RsInStream* inner = nullptr) : inner(inner) {}

    void seek(unsigned position) override { inner->seek(position); }
    void skip(unsigned n) override { inner->skip(n); }
    unsigned size() override { return inner->size(); }
    void read(void* destination, unsigned n) override { inner->read(destination, n); }
    unsigned tell() override { return inner->tell(); }

    RsInStream* inner;

protected:
    ~FilteredInStream() = default;
};

// Base of the filters that deliver the inner stream's bytes in the opposite
// byte order (big-endian NIF files).
class EndianInStream : public FilteredInStream {
public:
    explicit EndianInStream(RsInStream* inner = nullptr) : FilteredInStream(inner) {}

protected:
    ~EndianInStream() = default;
};
