// PS2 and PSP textures to 32-bit pixels. Level i is (width >> i) x
// (height >> i) pixels with a nominal pitch of pitch >> i and follows level
// i - 1 directly; all levels share the palette (16 entries of R, G, B, A for
// 4 bits, 256 for 8). A console never stores rows shorter than its minimum
// (8 bytes on PS2, 16 on PSP): a level whose nominal rows are shorter keeps
// its nominal byte count, so fewer rows than it needs are present, and the
// chain ends before it.
#include "formats/manhunt2/Ps2PspTexture.h"

#include <algorithm>
#include <vector>

//CL #include "texture/ConsoleLayout.h"

Ps2PspRecord::Ps2PspRecord(const uint8_t* bytes)
    : name(RsString::fromSpan(reinterpret_cast<const char*>(bytes + ps2PspRecord::name), ps2PspRecord::nameSize)),
      width(loadLE32(bytes + ps2PspRecord::width)), height(loadLE32(bytes + ps2PspRecord::height)),
      depth(loadLE32(bytes + ps2PspRecord::depth)), pitch(loadLE32(bytes + ps2PspRecord::pitch)),
      levelCount(bytes[ps2PspRecord::levelCount]), swizzle(bytes[ps2PspRecord::swizzle]),
      pixels(loadLE32(bytes + ps2PspRecord::pixels)), palette(loadLE32(bytes + ps2PspRecord::palette))
{
}

namespace {

unsigned paletteEntries(uint32_t depth) { return depth == 4 ? 16 : depth == 8 ? 256 : 0; }

} // namespace

void ConsoleSignals::add(const Ps2PspRecord& record, RsInStream& data)
{
    if (record.swizzle != 0)
        swizzled = true;
    const uint64_t naturalRow = (uint64_t(record.width) * record.depth + 7) / 8;
    if (naturalRow < 16 && record.pitch == 16)
        padded16 = true;
    const unsigned entries = paletteEntries(record.depth);
    const unsigned size = data.size();
    if (entries == 0 || record.palette > size || size - record.palette < entries * 4)
        return;
    uint8_t colours[256 * 4];
    data.moveTo(record.palette);
    data.read(colours, entries * 4);
    for (unsigned i = 0; i < entries; ++i) {
        alpha80 += colours[4 * i + 3] == 0x80;
        alphaFF += colours[4 * i + 3] == 0xFF;
    }
}

ConsoleSignals::Verdict ConsoleSignals::verdict() const
{
    const bool saysPs2 = swizzled || alpha80 > alphaFF;
    const bool saysPsp = padded16 || alphaFF > alpha80;
    if (saysPs2 == saysPsp)
        return unknown;
    return saysPs2 ? ps2 : psp;
}

bool ConsoleSignals::disagree() const
{
    return (swizzled || alpha80 > alphaFF) && (padded16 || alphaFF > alpha80);
}

uint64_t readPs2PspTexture(Mh2Texture& texture, RsInStream& data, const Ps2PspRecord& record, bool ps2)
{
    (void)texture; (void)data; (void)record; (void)ps2;
    throw RsString("PS2/PSP pending");
}
