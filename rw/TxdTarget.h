// The games a TXD is written for: one row per game, with the native platform,
// the version stamp every chunk carries, the dictionary's device id and the
// raster formats its engine loads, as the game's own PC files have them.
// Everything that writes a TXD for a game reads its row here; nothing else
// knows the games' versions.
#pragma once

#include <optional>

#include "core/RsString.h"
#include "texture/PixelFormat.h"

struct TxdTarget {
    const char* commandName; // --target: "sa", "vc", "iii"
    const char* gameName;    // in messages: "San Andreas"
    // The texture native platform: 9 Direct3D 9 (San Andreas), 8 Direct3D 8
    // (GTA III and Vice City).
    uint32_t platform;
    // RenderWare 3.6.0.3, 3.4.0.3, 3.3.0.2, packed as the stamp rule gives.
    uint32_t versionStamp;
    // The dictionary struct's second 16-bit word: San Andreas writes 2
    // (Direct3D 9) in its own files; the Direct3D 8 games leave it 0.
    uint16_t deviceId;
    // Every Direct3D 8 texture of the games' files has sides that are powers
    // of two; the hardware of their day may demand it.
    bool powerOfTwoSides;

    // A format this game's files don't use and the one written instead.
    struct Substitute {
        PixelFormat held;
        PixelFormat written;
    };
    const Substitute* substitutes;
    unsigned substituteCount;
};

// The filter and addressing word the games' own files carry: linear
// filtering between mip levels (0x06) for a texture with levels, linear
// (0x02) for one without, wrapped in both directions (0x1100).
constexpr uint32_t txdTargetFilterFlags(unsigned levelCount) { return levelCount > 1 ? 0x1106 : 0x1102; }

// sa, vc and iii, in that order.
extern const TxdTarget txdTargets[3];
// The row --target names, or null.
const TxdTarget* txdTargetByName(const char* name);
// "sa, vc or iii": the choices, as a usage error names them.
const char* txdTargetChoices();

// The format `format` is written in for `target`: itself when the game's
// files hold it, else the nearest they do.
PixelFormat targetFormat(const TxdTarget& target, PixelFormat format);
// Whether `target` takes a texture of `width` x `height`; when not, the
// failure says why.
std::optional<RsString> targetRefusesSize(const TxdTarget& target, const RsString& texture, unsigned width,
                                          unsigned height);
