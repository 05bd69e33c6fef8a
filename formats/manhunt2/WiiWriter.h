// Writing Manhunt 2 Wii dictionaries ("TDCT"): an existing dictionary again
// with some of its textures replaced. Each replaced texture gets a new
// embedded TPL in the form the original had: CMPR alone, CMPR with an IA8
// alpha image, or the original's other GX format.
#pragma once

#include <vector>

#include "core/BufferStream.h"
#include "formats/manhunt2/Tcdt.h"
#include "rw/TextureNative.h"

// The plain dictionary `original` (inflated when the file was compressed),
// read by the reader as `tcdt`, with texture i replaced by `replacements[i]`;
// nullptr keeps its record and TPL byte for byte. DXT1 levels go into a CMPR
// image by moving blocks, never re-encoded; other replacements are decoded
// and encoded into the original's formats. Records keep every byte but their
// pointers and the TPL's size.
void rewriteTdct(BufferStream& result, BufferStream& original, const Tcdt& tcdt,
                 const std::vector<const RwTextureNativeSection*>& replacements);
