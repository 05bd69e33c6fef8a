// Telling the input formats apart by their first bytes, so that a batch of
// mixed files converts without the user naming a format, whatever the files'
// extensions say.
#pragma once

#include <cstdint>

#include "core/RsStream.h"
#include "core/RsString.h"

enum class DetectedFormat { unknown, bully, manhunt2, stories, txd };

// How many leading bytes detectFormat looks at, at most.
constexpr unsigned formatSignatureSize = 20;

// The format whose signature opens `bytes` (count may be smaller than
// formatSignatureSize for short files):
//   "Z2HM" or "TCDT"                   Manhunt 2 .tex, compressed or plain
//   'x', 'e', 't', 0                    Stories .chk
//   "Gamebryo File Format"             Bully .nft (a NIF file of any version;
//                                      the reader names a wrong version)
//   a texture dictionary chunk header  a TXD file, already converted
DetectedFormat detectFormat(const uint8_t* bytes, unsigned count);

// Reads the first bytes of `in` and detects its format; `in` is left at its
// start again, for the reader.
DetectedFormat detectStreamFormat(RsInStream& in);

// Reads the first bytes of the file at `path` and detects its format; throws
// RsString when the file can't be opened.
DetectedFormat detectFileFormat(const RsString& path);

// "Bully nft", "Manhunt 2 tex", "Stories chk", "TXD" or "unknown".
const char* formatDisplayName(DetectedFormat format);
