// Writing Manhunt 2 Wii dictionaries ("TDCT"): an existing dictionary again
// with some of its textures replaced. Each replaced texture gets a new
// embedded TPL in the form the original had: CMPR alone, CMPR with an IA8
// alpha image, or the original's other GX format.
#pragma once

#include <string>
#include <vector>

#include "core/BufferStream.h"
#include "formats/manhunt2/Tcdt.h"
#include "rw/TextureNative.h"

// wanted[i] for a texture that keeps the form of the original.
constexpr uint32_t wiiOriginalForm = 0xFFFFFFFF;

// Fails, naming the texture, for sides the Wii can't store: a TPL image
// holds sides of at most 1024.
void requireWiiSize(const char* name, unsigned width, unsigned height);

// The plain dictionary `original` (inflated when the file was compressed),
// read by the reader as `tcdt`, with texture i replaced by `replacements[i]`;
// nullptr keeps its record and TPL byte for byte. Texture i is stored in the
// GX format wanted[i] alone (CMPR or RGBA8, as import's --format asks), or,
// for wiiOriginalForm and past the end of `wanted`, in the original's form,
// except that a CMPR texture without an alpha image gets one (IA8) when the
// replacement has alpha. DXT1 levels go into a CMPR image by moving blocks,
// never re-encoded; other replacements are decoded and encoded. Records keep
// every byte but their pointers and the TPL's size.
void rewriteTdct(BufferStream& result, BufferStream& original, const Tcdt& tcdt,
                 const std::vector<const RwTextureNativeSection*>& replacements,
                 const std::vector<uint32_t>& wanted = {});

// The form rewriteTdct stores `texture` in when it replaces the texture whose
// TPL (checked by the reader) is at `tpl`, named as wiiFormName names forms
// ("CMPR with an IA8 alpha image").
std::string wiiReplacedForm(const uint8_t* tpl, const RsTexture& texture, uint32_t wanted = wiiOriginalForm);
