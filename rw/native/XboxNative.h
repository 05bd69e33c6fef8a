// Reading Xbox texture natives (platform 5): the Xbox ports' TXDs.
#pragma once

#include "core/RsStream.h"
#include "rw/native/NativeRead.h"

// Reads the texture native whose payload begins at the stream's position and
// ends at `end` (its struct), `stamp` being the native chunk's version stamp,
// into `out`: DXT levels as their blocks, 16- and 8-bit ones in their pixel
// format, 32-bit and palettised ones as 32-bit pixels, every level in rows.
// Leaves the stream at the native's extension chunk. Throws RsString naming
// the texture for anything the native does not hold whole.
void readXboxNative(RsInStream& in, unsigned end, uint32_t stamp, NativeRead& out);
