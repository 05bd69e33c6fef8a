// Reading PS2 texture natives (platform "PS2\0"): the games' PS2 TXDs.
#pragma once

#include "core/RsStream.h"
#include "rw/native/NativeRead.h"

// Reads the texture native whose payload begins at the stream's position and
// ends at `end` (its struct, name, mask and raster), `stamp` being the native
// chunk's version stamp, into `out`: every level as 32-bit pixels. Leaves the
// stream at the native's extension chunk. Throws RsString naming the texture
// for anything the native does not hold whole.
void readPs2Native(RsInStream& in, unsigned end, uint32_t stamp, NativeRead& out);
