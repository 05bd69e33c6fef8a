// Writing Manhunt 2 PC texture dictionaries: an existing dictionary again with
// some of its textures replaced, or a new one made from textures alone. Each
// written texture's pixel block is a DDS file (header and every level), and
// the dictionary keeps the game's frame: a 48-byte header, records and pixel
// blocks on 32-byte boundaries, the record list and the relocation table.
#pragma once

#include <vector>

#include "core/BufferStream.h"
#include "formats/manhunt2/Mh2Frame.h"
#include "formats/manhunt2/Tcdt.h"
#include "rw/TextureNative.h"

// Throws, naming the texture and its format, unless a Manhunt 2 PC dictionary
// can hold `texture`: DXT1, DXT3, DXT5 or 32-bit pixels.
void requireMh2PcFormat(const RsTexture& texture);

// The plain dictionary `original` (inflated when the file was compressed) with
// texture i replaced by `replacements[i]`; nullptr keeps it. `tcdt` is what
// the reader made of `original`. Records, pixel blocks and the relocation
// table stay in their order and keep their place modulo 32; every offset
// follows them. Record fields the game's format does not tie to the texture
// are kept, and a dictionary without replacements comes out byte for byte.
void rewriteTcdt(BufferStream& result, BufferStream& original, const Tcdt& tcdt,
                 const std::vector<const RwTextureNativeSection*>& replacements);

// A new dictionary of `textures`, in that order: each record followed by its
// pixel block, then the relocation table.
void packTcdt(BufferStream& result, const std::vector<const RwTextureNativeSection*>& textures);
