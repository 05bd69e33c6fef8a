// pack into a TXD: a new texture dictionary from the textures of TXD files
// and from PNG and DDS pictures, in any mix and in the order given, written
// for a game (or as convert writes without one) through the same output step
// as a conversion.
#pragma once

#include <vector>

#include "core/RsString.h"
#include "formats/TextureSet.h"
#include "formats/TxdOutput.h"

// The longest texture name a texture native's name field holds, with the
// zero after it.
constexpr unsigned txdNameLength = 31;

// Whether pack writes a TXD to `path`: its name ends in ".txd", in any case.
bool namesTxdFile(const char* path);
// Whether a folder given to pack takes the file at `path`, of extension
// ".txd" in any case: a TXD file by its first bytes (a Manhunt 2 console
// dictionary named so is not).
bool packTakesTxd(const char* path);
// The extensions of the pictures a folder given to pack stands for.
constexpr const char* packPictureExtensions[] = {".png", ".dds"};

// Reads the files at `paths` (told by their first bytes: PNG, DDS, else
// TXD) into one set named `name`, in order: every texture of a TXD file as
// it stands, a PNG picture as one level of 32-bit pixels (X8R8G8B8 when
// opaque), a DDS file in its format with its levels. A picture's texture
// takes the name it records (export writes it), else its file name without
// the extension. Then the output step of `options` is applied. Throws
// RsString naming the file or texture for a file that can't be read, a name
// over txdNameLength characters and two textures of one name (compared
// without regard to case, as RenderWare does).
TextureSet packTxdTextures(const std::vector<RsString>& paths, const RsString& name, const TxdOutputOptions& options);
