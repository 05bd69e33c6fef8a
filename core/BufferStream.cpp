// Bounded block copies in and out of a memory stream.
#include "core/BufferStream.h"

namespace {
[[noreturn]] void throwOutsideBuffer(unsigned n, unsigned length, unsigned position)
{
    throw RsString("going outside of buffer, unable to copy %u bytes from %u bytes position %u", 64, n, length,
                   position);
}
// The next n of `count` bytes at `cursor`, moving past them; fails with the
// buffer's words when fewer are left. Both memory streams read through it.
void copyOut(const char* bytes, unsigned count, uint64_t& cursor, unsigned position, void* destination, unsigned n)
{
    if (cursor + n > count)
        throwOutsideBuffer(n, count, position);
    if (n) {
        std::memcpy(destination, bytes + cursor, n);
        cursor += n;
    }
}

} // namespace

void BufferStream::read(void* destination, unsigned n) { copyOut(data, count, cursor, tell(), destination, n); }

void MemoryInStream::read(void* destination, unsigned n) { copyOut(bytes, count, cursor, tell(), destination, n); }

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
