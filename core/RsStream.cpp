// Default stream operations and the checked moves.
#include "core/RsStream.h"

#include "core/RsString.h"

// The default reads go through the virtual read(), so they work on any stream, while the checked
// moves compare an offset with size() before it reaches seek or skip.
unsigned RsInStream::readUInt32()
{
    uint8_t b[4];
    read(b, 4);
    return loadLE32(b);
}

void RsInStream::checkFormat(const FourCCHeader& tag, const char* formatName)
{
    uint8_t b[4];
    read(b, 4);
    if (!tag.matches(b))
        throw RsString("not a valide %s format", 32, formatName);
}

void RsInStream::moveTo(unsigned position)
{
    unsigned total = size();
    if (total < position)
        throw RsString("offset out of stream: no offset %u in stream of size %u", 80, position, total);
    if (position != tell())
        seek(position);
}

void RsInStream::moveBy(unsigned count)
{
    unsigned position = tell();
    // Past the end the subtraction wraps, so the second test is needed: position 12 of 10 gives
    // 4294967294, which no small count exceeds.
    if (size() - position < count || position > size())
        throw RsString("offset out of stream: can`t skip %u byte from position %u", 80, count, position);
    if (count != 0)
        skip(count);
}

void RsOutStream::writeBlock(const void* data, unsigned count)
{
    if (count == 0 || data == nullptr)
        return;
    write(data, count);
}
