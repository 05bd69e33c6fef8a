// Which raster record a Stories dictionary uses, decided once per file from
// the file alone.
#pragma once

#include <cstdint>
#include <vector>

#include "core/RsStream.h"

enum class RasterLayout : uint8_t {
    ps2Short, // 8 bytes: data pointer, flag word (Liberty City Stories on PS2)
    ps2Long,  // 16 bytes: 0, row bytes and format code, data pointer, flag word (Vice City Stories on PS2)
    psp,      // 16 bytes: 0, data pointer, row bytes, log2 sides, depth, levels, game, format code
};

// Where a layout keeps the raster data pointer, and how many bytes its record
// takes.
unsigned dataPointerField(RasterLayout layout);
unsigned rasterRecordSize(RasterLayout layout);

// The relocation table of the file, sorted; empty when the header names none
// or names one that does not lie inside the file.
std::vector<uint32_t> readRelocationTable(RsInStream& file);

// The layout of every raster record in `file`, given the offsets the texture
// records name. The relocation table decides when it lists the data pointer
// of one layout, and none of that layout's other fields, for every texture;
// else the layouts under which every record is plausible remain, and header
// byte 33 (`subType`) chooses among them (0x01 PSP, 0x86 the 16-byte PS2
// record, else non-zero the 16-byte and zero the 8-byte PS2 record).
RasterLayout detectRasterLayout(RsInStream& file, const std::vector<uint32_t>& rasterRecords, uint8_t subType);
