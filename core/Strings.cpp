// Sized and padded strings and the word tables of the file streams.
#include "core/Strings.h"

// Text is held as counted bytes and leaves through fromSpan, which stops at the first NUL and so
// drops zero padding. FourCCString rounds a length up to a multiple of four before allocating,
// whether it comes from a text or a stream.
SizedString::SizedString(const char* text)
{
    if (text)
        allocate(static_cast<unsigned>(std::strlen(text)), text);
}

bool SizedString::operator==(const SizedString& other) const
{
    if (count != other.count)
        return false;
    if (data == other.data)
        return true;
    if (!data || !other.data)
        return false;
    return std::memcmp(data, other.data, count) == 0;
}

RsString SizedString::toRsString() const { return RsString::fromSpan(data, count); }

namespace {
// 5 gives 5 + (4 - 1) = 8, while 8 stays 8.
unsigned roundUpTo4(unsigned n) { return n % 4 ? n + (4 - n % 4) : n; }
}

FourCCString::FourCCString(const char* text)
{
    unsigned n = text ? static_cast<unsigned>(std::strlen(text)) : 0;
    resize(n);
    if (count) {
        std::memset(data, 0, count);
        std::memcpy(data, text, n);
    }
}

void FourCCString::resize(unsigned n)
{
    release();
    // The largest multiple of four in 32 bits; a greater n would wrap to 0 when rounded.
    if (n > 0xFFFFFFFCu)
        throwAllocationFailure(n);
    allocate(roundUpTo4(n), nullptr);
}

void FourCCString::readHeader(RsInStream& in)
{
    release();
    unsigned n = in.readUInt32();
    if (n > 0xFFFFFFFCu)
        throwAllocationFailure(n);
    n = roundUpTo4(n);
    requireAvailable(in, n);
    allocate(n, nullptr);
}

RsString FourCCString::toRsString() const { return RsString::fromSpan(data, count); }

StringArray::StringArray(const char* first, const char* second) : ObjContainer<RsString>(2)
{
    data[0] = first;
    data[1] = second;
}

// Both tables follow the order of the Access and Kind values in RsFileStream.
const StringArray modeWords("reading", "writing");
const StringArray typeWords("text", "binary");
