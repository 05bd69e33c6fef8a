// The target games' rows. What the games' own PC TXDs carry: San Andreas
// Direct3D 9 natives of DXT1, DXT3, DXT5, A8R8G8B8 and X8R8G8B8, stamped
// 3.6.0.3, device id 2; GTA III and Vice City Direct3D 8 natives of DXT1,
// DXT3, DXT5, C8888 and palettes, stamped 3.3.0.2 and 3.4.0.3, device id 0,
// all sides powers of two.
#include "rw/TxdTarget.h"

#include <cstring>

namespace {

bool isPowerOfTwo(unsigned v) { return v != 0 && (v & (v - 1)) == 0; }

// DXT2 and DXT4 hold premultiplied colour, which none of the games' files
// use: the blocks of the same alpha kind take them. Nor do the games' files
// hold 16-bit or luminance pixels (TXD editors write them): they widen to
// 32-bit pixels, with alpha where they have it.
constexpr TxdTarget::Substitute direct3D9Substitutes[] = {
    {PixelFormat::dxt2, PixelFormat::dxt3},         {PixelFormat::dxt4, PixelFormat::dxt5},
    {PixelFormat::r5g6b5, PixelFormat::x8r8g8b8},   {PixelFormat::a1r5g5b5, PixelFormat::a8r8g8b8},
    {PixelFormat::x1r5g5b5, PixelFormat::x8r8g8b8}, {PixelFormat::a4r4g4b4, PixelFormat::a8r8g8b8},
    {PixelFormat::l8, PixelFormat::x8r8g8b8},       {PixelFormat::a8l8, PixelFormat::a8r8g8b8},
};
// No Direct3D 8 file of the games holds 32-bit pixels without alpha outside
// a palette: every pixel format takes C8888.
constexpr TxdTarget::Substitute direct3D8Substitutes[] = {
    {PixelFormat::dxt2, PixelFormat::dxt3},         {PixelFormat::dxt4, PixelFormat::dxt5},
    {PixelFormat::x8r8g8b8, PixelFormat::a8r8g8b8}, {PixelFormat::r5g6b5, PixelFormat::a8r8g8b8},
    {PixelFormat::a1r5g5b5, PixelFormat::a8r8g8b8}, {PixelFormat::x1r5g5b5, PixelFormat::a8r8g8b8},
    {PixelFormat::a4r4g4b4, PixelFormat::a8r8g8b8}, {PixelFormat::l8, PixelFormat::a8r8g8b8},
    {PixelFormat::a8l8, PixelFormat::a8r8g8b8},
};

template <size_t n>
constexpr unsigned countOf(const TxdTarget::Substitute (&)[n])
{
    return static_cast<unsigned>(n);
}

} // namespace

const TxdTarget txdTargets[3] = {
    {"sa", "San Andreas", 9, 0x1803FFFF, 2, false, direct3D9Substitutes, countOf(direct3D9Substitutes)},
    {"vc", "Vice City", 8, 0x1003FFFF, 0, true, direct3D8Substitutes, countOf(direct3D8Substitutes)},
    {"iii", "GTA III", 8, 0x0C02FFFF, 0, true, direct3D8Substitutes, countOf(direct3D8Substitutes)},
};

const TxdTarget* txdTargetByName(const char* name)
{
    for (const TxdTarget& target : txdTargets)
        if (std::strcmp(target.commandName, name) == 0)
            return &target;
    return nullptr;
}

const char* txdTargetChoices() { return "sa, vc or iii"; }

PixelFormat targetFormat(const TxdTarget& target, PixelFormat format)
{
    for (unsigned i = 0; i < target.substituteCount; ++i)
        if (target.substitutes[i].held == format)
            return target.substitutes[i].written;
    return format;
}

std::optional<RsString> targetRefusesSize(const TxdTarget& target, const RsString& texture, unsigned width,
                                          unsigned height)
{
    if (width == 0 || height == 0)
        return RsString("the texture %s has no pixels", 96, texture.c_str());
    if (target.powerOfTwoSides && (!isPowerOfTwo(width) || !isPowerOfTwo(height))) {
        const RsString size("%u x %u", 32, width, height);
        return RsString("the texture %s is %s pixels: %s takes only sides that are powers of two (such as 256 x 128)",
                        160, texture.c_str(), size.c_str(), target.gameName);
    }
    return std::nullopt;
}
