// What a TXD is written as, between reading a file's textures and writing
// them: the game it is for (its native platform, stamps and the formats its
// files hold), DXT compression of 32-bit textures, full mip chains, and
// palettised sources kept palettised. One step over a texture set, used by
// convert and pack alike; without options it changes nothing.
#pragma once

#include <vector>

#include "core/RsString.h"
#include "formats/TextureSet.h"
#include "rw/TxdTarget.h"

// --compress: which DXT format 32-bit textures are encoded in. automatic
// takes DXT1 for opaque textures and those of one-bit alpha, DXT5 for the
// rest.
enum class TxdCompression { none, dxt1, dxt5, automatic };

struct TxdOutputOptions {
    const TxdTarget* target = nullptr; // null: the Direct3D 9 dictionary Korvel always wrote
    TxdCompression compression = TxdCompression::none;
    bool mipmaps = false;      // give every texture its full level chain
    bool keepPalettes = false; // write palettised sources as PAL8 or PAL4 of their own depth

    bool any() const { return target || compression != TxdCompression::none || mipmaps || keepPalettes; }
};

// "dxt1", "dxt5", "auto": --compress's names; nullopt for any other.
constexpr const char* txdCompressionNames[] = {"dxt1", "dxt5", "auto"};
std::optional<TxdCompression> txdCompressionByName(const char* name);

// Turns the textures of `set` into what the options ask for, in place, and
// adds to the set's notices a line for each texture written otherwise than
// asked (a format the target's files don't hold, a palette asked for a
// texture that had none). Throws RsString, naming the texture, for one the
// target can't hold at all (a size), before anything is written.
void prepareForTxd(TextureSet& set, const TxdOutputOptions& options);
