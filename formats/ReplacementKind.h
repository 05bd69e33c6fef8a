// What a file given to an import is: a PNG or DDS picture or a TXD file,
// told by its first bytes; any other file is refused with a message naming
// the kind its name claims, so that a stray file in a picture folder or a
// JPEG renamed ".png" is not reported as a broken TXD file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/RsString.h"

enum class ReplacementKind { png, dds, txd };

// The kind of the `count` bytes of the file at `path`. Bytes of no kind
// give txd for a name ending in ".txd" (any case), so that a damaged TXD
// file fails with its reader's message; any other name throws RsString:
// "PATH: not a valide PNG format" for a ".png", the same for a ".dds", and
// otherwise a message that import takes TXD, PNG and DDS files.
ReplacementKind replacementKindOf(const uint8_t* bytes, uint64_t count, const char* path);

// The notice for the files of a folder given to import that it skips
// (formats/PictureFolder), named on one line.
RsString skippedReplacementFiles(const std::string& folder, const std::vector<std::string>& fileNames);
