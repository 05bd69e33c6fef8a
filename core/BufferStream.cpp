// Bounded block copies in and out of a memory stream.
#include "core/BufferStream.h"

namespace {
[[noreturn]] void throwOutsideBuffer(unsigned n, unsigned length, unsigned position)
{
    throw RsString("going outside of buffer, unable to copy %u bytes from %u bytes position %u", 64, n, length,
                   position);
}
} // namespace

void BufferStream::read(void* destination, unsigned n)
{
    if (cursor + n > count)
        throwOutsideBuffer(n, count, tell());
    if (n) {
        std::memcpy(destination, data + cursor, n);
        cursor += n;
    }
}

void MemoryInStream::read(void* destination, unsigned n)
{
    if (cursor + n > count)
        throwOutsideBuffer(n, count, tell());
    if (n) {
        std::memcpy(destination, bytes + cursor, n);
        cursor += n;
    }
}

const uint8_t* BufferStream::readInPlace(unsigned n)
{
    if (cursor + n > count)
        throwOutsideBuffer(n, count, tell());
    const uint8_t* start = bytes() + cursor;
    cursor += n;
    return start;
}

void BufferStream::write(const void* source, unsigned n)
{
    if (cursor + n > count)
        throwOutsideBuffer(n, count, tell());
    if (n) {
        std::memcpy(data + cursor, source, n);
        cursor += n;
    }
}
