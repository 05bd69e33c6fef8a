// Builds Bully texture files (Gamebryo NIF 20.3.0.9) from pixels, in either
// byte order and with either line end after the header line: NiSourceTexture,
// NiPixelData and NiPalette blocks, and any other block one cares to add.
// Shared by the tests, the benchmarks, the fuzz seeds and samples/.
#pragma once

#include <string>
#include <vector>

#include "tests/support/Files.h"

namespace korvel_test {

// Pixel format codes of NiPixelData.
enum NifPixelFormat : uint32_t {
    nifRgb = 0,
    nifRgba = 1,
    nifPalette = 2,
    nifPaletteAlpha = 3,
    nifDxt1 = 4,
    nifDxt3 = 5,
    nifDxt5 = 6,
};

struct NifMipmap {
    uint32_t width;
    uint32_t height;
    uint32_t offset; // of the level's first byte in `pixels`
};

// The image of one NiPixelData block.
struct NifImage {
    uint32_t format = nifDxt1;
    std::vector<NifMipmap> levels;
    Bytes pixels;                       // all levels as stored
    uint32_t paletteBlock = 0xFFFFFFFF; // for the palette formats
};

// Red, green, blue, alpha, as a NiPalette stores them.
struct NifColour {
    uint8_t red, green, blue, alpha;
};

// Images with `levelCount` levels halving from width x height (never below
// 1 pixel, or one 4x4 block for DXT). Pixel bytes are a pattern seeded by
// `seed`, so that two images differ.
NifImage nifDxtImage(uint32_t format, uint32_t width, uint32_t height, unsigned levelCount, uint8_t seed = 1);
// 3 or 4 bytes per pixel (nifRgb, nifRgba), red first.
NifImage nifTrueColourImage(uint32_t format, uint32_t width, uint32_t height, unsigned levelCount, uint8_t seed = 1);
// One index byte per pixel, all levels back to back; `paletteBlock` names the
// NiPalette block.
NifImage nifIndexedImage(const Bytes& indices, uint32_t width, uint32_t height, unsigned levelCount,
                         uint32_t paletteBlock, uint32_t format = nifPalette);
// The byte count of `levelCount` halving levels of one byte per pixel.
uint32_t nifIndexedByteCount(uint32_t width, uint32_t height, unsigned levelCount);

class NifWriter {
public:
    explicit NifWriter(bool bigEndian = false, bool crlf = false) : bigEndian(bigEndian), crlf(crlf) {}

    // File-order numbers for hand-made block contents.
    void put16(Bytes& b, uint16_t v) const;
    void put32(Bytes& b, uint32_t v) const;

    // Each returns the index of what it added.
    unsigned addString(const std::string& text);
    unsigned addBlock(const std::string& typeName, const Bytes& content);
    // A block whose type index is given as is (may be past the type table).
    unsigned addBlockWithTypeIndex(uint16_t typeIndex, const Bytes& content);
    unsigned addPixelData(const NifImage& image);
    // `declaredCount` is the entry count written; by default the number of
    // entries given.
    unsigned addPalette(const std::vector<NifColour>& entries, int64_t declaredCount = -1);
    // A NiSourceTexture block whose file name is `fileName` and whose pixel
    // data reference is `pixelDataBlock`.
    unsigned addSourceTexture(const std::string& fileName, uint32_t pixelDataBlock, unsigned extraDataCount = 0);
    // Pixel data, then the source texture that names it.
    unsigned addTexture(const std::string& fileName, const NifImage& image);
    // Blocks of types the Bully reader does not keep (NiNode, NiStringExtraData).
    void addUnrelatedBlocks();

    Bytes pixelDataBlock(const NifImage& image) const;
    Bytes paletteBlock(const std::vector<NifColour>& entries, uint32_t declaredCount) const;
    Bytes sourceTextureBlock(unsigned fileNameString, uint32_t pixelDataBlock, unsigned extraDataCount) const;

    Bytes bytes() const;

    bool bigEndian;
    bool crlf;
    std::string headerLine = "Gamebryo File Format, Version 20.3.0.9";
    uint32_t version = 0x14030009;
    uint32_t groupCount = 0;

private:
    std::vector<std::string> typeNames;
    std::vector<uint16_t> blockTypeIndices;
    std::vector<Bytes> blocks;
    std::vector<std::string> strings;
};

// The file kept in samples/bully-sample.nft: a DXT1 texture with mip levels,
// a DXT5 and a DXT3 texture, a palette texture with a translucent colour and
// a normal map that "difuse only" drops, between unrelated blocks;
// little-endian, as the PC release writes them.
Bytes sampleNft();

// A small Bully file and the name it is known by ("dxt-little", ...).
struct NamedNft {
    std::string name;
    Bytes bytes;
};
// Small files of each pixel format the reader copies or expands (DXT1 and
// DXT5, RGB and RGBA, a palette between unrelated blocks), in both byte
// orders: the inputs of the end-to-end runs and the fuzz seeds.
std::vector<NamedNft> nftVariety();

} // namespace korvel_test
