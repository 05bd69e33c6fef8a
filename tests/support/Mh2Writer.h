// Writes Manhunt 2 texture dictionaries from pixels: plain "TCDT" files with
// the texture records in any order, and "Z2HM" files that wrap one in a zlib
// stream.
#pragma once

#include <string>
#include <vector>

#include "tests/support/Files.h"

namespace korvel_test {

// The kinds of pixel block a Manhunt 2 texture holds.
enum class Mh2Format { bgra32 = 0, dxt1 = 1, dxt3 = 3, dxt5 = 5 };

struct Mh2TextureSource {
    std::string name;
    uint32_t width = 0;
    uint32_t height = 0;
    Mh2Format format = Mh2Format::dxt1;
    std::vector<Bytes> levels; // level 0 first: BGRA pixels or DXT blocks
};

// Levels of a full mip chain: down to 1 x 1.
unsigned fullMipCount(uint32_t width, uint32_t height);

// A texture of synthetic content (see TestImages.h) with `levelCount` levels,
// each half the size of the one before.
Mh2TextureSource makeMh2Texture(const std::string& name, uint32_t width, uint32_t height, Mh2Format format,
                                unsigned levelCount, unsigned seed);

// Positions of the parts of a written dictionary, for tests that damage it.
struct Mh2Layout {
    std::vector<uint32_t> records;    // record position of each texture
    std::vector<uint32_t> pixelBlocks; // pixel block position of each texture
};

// Byte offsets inside a 108-byte texture record.
namespace mh2Record {
constexpr uint32_t nextOffset = 0, name = 8, width = 72, height = 76, bitsPerPixel = 80, minLevelSize = 88,
                   levelCount = 92, pixelDataOffset = 96, pixelDataSize = 104, size = 108;
}

// A plain dictionary. recordOrder[k] is the texture whose record comes k-th in
// the file (empty: texture order); the records still chain in texture order.
// Each pixel block is a 128-byte DDS header and the levels back to back.
Bytes writeTcdt(const std::vector<Mh2TextureSource>& textures, const std::vector<size_t>& recordOrder = {},
                Mh2Layout* layout = nullptr);

// How writePcTcdt places things.
struct Mh2PcLayout {
    // All records first, then all pixel blocks; otherwise each record is
    // followed by its own block, as in most retail files.
    bool recordsFirst = false;
    // The header's two entries (0x24, 0x28) at the end of the relocation
    // table instead of its start, as some retail files have them.
    bool headerEntriesLast = false;
    // Bytes the reader does not use filled with a pattern (record bytes 40..71,
    // 93..95 and the high bytes at 100, the DDS header's reserved area), as
    // retail files carry stale memory and tool tags there.
    bool staleBytes = true;
};

// A plain dictionary laid out as the PC game's own files: the 48-byte header
// (size, relocation table offset twice and its entry count, texture count,
// first and last record), 112-byte records and DDS pixel blocks each on a
// 32-byte boundary with zero gaps, the record list running through the
// header (0x24), and the relocation table right after the last block.
Bytes writePcTcdt(const std::vector<Mh2TextureSource>& textures, const Mh2PcLayout& layout = {});

// "Z2HM", the size of `tcdt`, and `tcdt` as a zlib stream.
Bytes compressZ2hm(const Bytes& tcdt, int level = 9);

// The textures of samples/manhunt2-sample.tex: DXT1 and DXT5 with full mip
// chains, square and not, and a 32-bit texture.
std::vector<Mh2TextureSource> mh2SampleTextures();
// The plain dictionary inside the sample (records not in texture order).
Bytes mh2SamplePlain();
// The sample file: that dictionary compressed into a "Z2HM" file.
Bytes mh2Sample();

} // namespace korvel_test
