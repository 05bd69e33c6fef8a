// Writing Stories texture dictionaries again with some textures replaced:
// each new raster takes the place of the old one in the layout the file
// already uses (PS2 with either record, or PSP), everything after it moves,
// and every pointer that the relocation table lists or the dictionary's own
// structure holds follows. Bytes no raster owns are copied.
#pragma once

#include <vector>

#include "core/BufferStream.h"
#include "formats/stories/Tex.h"
#include "rw/TextureNative.h"

// The largest side a Stories raster is written with: what the PS2's GS and
// the PSP's GE address.
constexpr unsigned storiesMaxSide = 1024;

// The file `original`, which `tex` was read from, with texture i given the
// image `replacements[i]` (any TXD format; nullptr keeps its stored bytes).
// A replaced texture keeps its depth (a palette of 16 or 256 colours, or
// 32-bit pixels), its swizzle mask and its level count unless its size
// changes; then it gets the full chain the layout can hold. PS2 flag words
// are written in the games' order, also those of kept textures that came
// mirrored. Returns false, leaving `result` as it was, when nothing would
// change. Throws RsString, naming the texture, for a size a Stories raster
// can't have; and, naming the damage, for a damaged file that written back
// would read differently (objects that overlap, a table past the end).
bool rewriteTex(BufferStream& result, const BufferStream& original, Tex& tex,
                const std::vector<const RwTextureNativeSection*>& replacements);
