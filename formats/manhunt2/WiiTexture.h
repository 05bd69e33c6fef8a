// Wii texture records: 140 bytes whose pointers are big-endian like the frame
// and whose other numbers are little-endian, each pointing at an embedded TPL
// file that holds the real size, format and levels.
#pragma once

#include <string>

#include "formats/manhunt2/Mh2Frame.h"
#include "texture/RasterTexture.h"

namespace wiiRecord {
constexpr unsigned size = 140;
constexpr unsigned name = 8, nameSize = 96, tpl = 0x80, tplSize = 0x88;
}

// Fills `texture` from the record `record` and its TPL in the dictionary:
// CMPR alone becomes DXT1 by moving blocks; CMPR with an IA8 alpha image and
// every other GX format become 32-bit pixels. Returns the TPL's byte size,
// which the caller counts against the dictionary's size.
unsigned readWiiTexture(Mh2Texture& texture, Mh2Frame& frame, const uint8_t* record);

// How messages name the form of a TPL: its colour image's GX format, "with
// an IA8 alpha image" when it has one ("CMPR with an IA8 alpha image").
std::string wiiFormName(uint32_t colourFormat, bool alphaImage);
