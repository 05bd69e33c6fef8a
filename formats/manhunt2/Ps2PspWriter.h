// Writing Manhunt 2 PS2 and PSP dictionaries: an existing dictionary again
// with some of its textures replaced. A replaced palette texture keeps its
// depth and, unless its size changes, its level count and swizzle bits; its
// colours are quantised to the palette and its levels laid out as the
// console stores them. 32-bit textures stay 32-bit.
#pragma once

#include <vector>

#include "core/BufferStream.h"
#include "formats/manhunt2/Tcdt.h"
#include "rw/TextureNative.h"

// The plain dictionary `original`, read by the reader as `tcdt` (PS2 when
// `ps2`, else PSP), with texture i replaced by `replacements[i]`; nullptr
// keeps its record, pixels and palette byte for byte. Record fields the
// reader uses follow the new texture; the others are copied. Throws, naming
// the texture and the limit, for a size the console can't store.
// Fails as rewritePs2Psp would for `texture` replacing the texture whose
// record is at `record` (which the reader has checked), before anything is
// laid out.
void requirePs2PspSize(const uint8_t* record, const RsTexture& texture, bool ps2);

void rewritePs2Psp(BufferStream& result, BufferStream& original, const Tcdt& tcdt,
                   const std::vector<const RwTextureNativeSection*>& replacements, bool ps2);
