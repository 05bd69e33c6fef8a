// The two byte-stream interfaces every reader and writer is written against,
// with the checked moves that guard every offset taken from a file.
#pragma once

#include <cstdint>

#include "core/FourCCHeader.h"

class RsInStream {
public:
    virtual void seek(unsigned position) = 0;
    virtual void skip(unsigned count) = 0;
    virtual unsigned size() = 0;
    virtual void read(void* buffer, unsigned count) = 0;
    virtual unsigned tell() = 0;
    // Little-endian by default; big-endian NIF streams override it.
    virtual unsigned readUInt32();
    // Reads four bytes and compares them with `tag`.
    virtual void checkFormat(const FourCCHeader& tag, const char* formatName);

    // Checked absolute move: the end itself is a valid position.
    void moveTo(unsigned position);
    // Checked forward move: skipping exactly to the end is allowed.
    void moveBy(unsigned count);
    // Bytes between the current position and the end (0 past the end).
    unsigned remaining()
    {
        unsigned s = size(), t = tell();
        return t < s ? s - t : 0;
    }
    uint8_t readUInt8()
    {
        uint8_t b;
        read(&b, 1);
        return b;
    }
    uint16_t readUInt16()
    {
        uint8_t b[2];
        read(b, 2);
        return static_cast<uint16_t>(b[0] | (b[1] << 8));
    }

protected:
    ~RsInStream() = default;
};

class RsOutStream {
public:
    virtual void write(const void* data, unsigned count) = 0;
    // Does nothing for an empty block; callers that may hold one use it.
    virtual void writeBlock(const void* data, unsigned count);

    void writeUInt32(uint32_t value)
    {
        uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
        write(b, 4);
    }

protected:
    ~RsOutStream() = default;
};

inline uint32_t loadLE32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint16_t loadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline void storeLE32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
inline void storeLE16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Big-endian words, as console dictionaries and big-endian NIF files store them.
inline uint32_t loadBE32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
inline uint16_t loadBE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline void storeBE32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}
inline void storeBE16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
