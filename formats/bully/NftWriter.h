// Writing Bully texture files again with some textures replaced: only the
// NiPixelData blocks of replaced textures change, every other block and the
// footer stay byte for byte, the header's block sizes follow and the file
// keeps its byte order.
#pragma once

#include <vector>

#include "core/BufferStream.h"
#include "formats/bully/Nft.h"
#include "rw/TextureNative.h"

// Throws, naming the texture and its format, unless a NiPixelData block can
// hold `texture`: DXT1, DXT3, DXT5 or 32-bit pixels.
void requireNifFormat(const RsTexture& texture);

// The file `original`, which `nft` was read from with every texture, with
// texture i given the image `replacements[i]`; nullptr keeps it. DXT1, DXT3
// and DXT5 become pixel formats 4, 5 and 6 with their blocks copied; 32-bit
// textures become format 1, bytes red, green, blue, alpha (opaque where the
// texture has no alpha). Textures that share a NiPixelData block must be
// given the same image, or all be kept.
void rewriteNft(BufferStream& result, const BufferStream& original, const Nft& nft,
                const std::vector<const RwTextureNativeSection*>& replacements);
