// Writes the console Manhunt 2 texture dictionaries from pixels: PS2 and PSP
// "TCDT" files with 104-byte records, and Wii "TDCT" files whose records carry
// an embedded TPL, plain or in their zlib envelopes ("Z2HM", "MH2Z"). Every
// layout here is written from the storage side (which pixel does stored
// position k hold?), apart from the readers, which ask the opposite question.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/support/Files.h"

namespace korvel_test {

// A colour as the consoles store it: red first. PS2 alpha runs 0..128.
struct Mh2Colour {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t alpha;
};

enum class Mh2Console { ps2, psp };

// A PS2 or PSP texture. Levels hold whole images in rows; the writer stores of
// each level what the console stores (a PS2 level whose nominal row is under
// 8 bytes keeps only the rows that fit in its nominal bytes).
struct Mh2ConsoleTexture {
    std::string name;              // written into the 64-byte field, stale bytes after its zero
    uint32_t width = 0;
    uint32_t height = 0;
    unsigned depth = 8;            // 4 or 8: palette indices; 32: R, G, B, A pixels
    std::vector<Bytes> levels;     // 4/8: one index a pixel; 32: four bytes a pixel
    std::vector<Mh2Colour> palette; // 2^depth entries, as stored (alpha scale of the console)
    unsigned swizzleBits = 0;      // PS2: bit i set, level i is swizzled
    std::optional<uint32_t> pitch; // default: width x depth / 8, at least the console's row
    std::optional<uint8_t> levelField; // default: the number of levels
};

// Where the writer put things, for tests that damage a file.
struct Mh2FrameLayout {
    std::vector<uint32_t> records; // record offset of each texture, in list order
    std::vector<uint32_t> pixels;  // pixel data (PS2/PSP) or TPL (Wii) of each texture
    std::vector<uint32_t> palettes; // palette of each texture (0: none)
    uint32_t relocations = 0;       // offset of the relocation table
};

// Byte offsets inside a 104-byte PS2/PSP record.
namespace mh2ConsoleRecord {
constexpr uint32_t next = 0, previous = 4, name = 8, width = 72, height = 76, depth = 80, pitch = 84,
                   formatCode = 88, levelCount = 92, swizzle = 93, pixels = 96, palette = 100, size = 104;
}

// The minimum stored row of a palette level: 8 bytes on PS2, 16 on PSP.
uint32_t mh2ConsoleMinRow(Mh2Console console);
// The record's pitch of a texture.
uint32_t mh2ConsolePitch(const Mh2ConsoleTexture& texture, Mh2Console console);

// A plain PS2/PSP dictionary. `backwards` lays the textures out in the file in
// the opposite order of the list.
Bytes writeMh2Console(const std::vector<Mh2ConsoleTexture>& textures, Mh2Console console, bool backwards = false,
                      Mh2FrameLayout* layout = nullptr);

// What a reader must make of a texture: blue, green, red, alpha pixels at full
// alpha scale of every level up to the first one the file stores short, and
// each level's byte size.
Bytes mh2ConsoleExpectedPixels(const Mh2ConsoleTexture& texture, Mh2Console console);
std::vector<uint32_t> mh2ConsoleExpectedLevelSizes(const Mh2ConsoleTexture& texture, Mh2Console console);
// Whether the TXD marks the texture translucent, as for every 32-bit raster:
// a pixel of the kept levels is.
bool mh2ConsoleExpectedAlpha(const Mh2ConsoleTexture& texture, Mh2Console console);

// A palette texture of noise with `levelCount` levels (each half the last) and
// a palette whose alpha is on the console's scale.
Mh2ConsoleTexture mh2PaletteTexture(const std::string& name, uint32_t width, uint32_t height, unsigned depth,
                                    unsigned levelCount, unsigned swizzleBits, Mh2Console console, unsigned seed);
// A 32-bit texture, one level.
Mh2ConsoleTexture mh2TrueColourTexture(const std::string& name, uint32_t width, uint32_t height, Mh2Console console,
                                       unsigned seed);

// Storage orders, from the storage side. Elements are bytes (8-bit) or
// nibbles (4-bit) alike.
// The texture element that PS2 stored element k of a w x h level holds.
void ps2SwizzledElementSource(uint32_t k, uint32_t width, uint32_t& x, uint32_t& y);
// The plain raster byte (row, column) that PSP stored byte `offset` holds, for
// a raster of `pitch` bytes a row.
void pspTiledByteSource(uint32_t offset, uint32_t pitch, uint32_t& row, uint32_t& column);
// Palette slot k of a 256-colour PS2 palette holds colour clutSource(k).
unsigned ps2ClutSource(unsigned slot);

// ---- Wii ----

// GX texture formats the writer encodes.
enum class GxFormat : uint32_t {
    i4 = 0, i8 = 1, ia4 = 2, ia8 = 3, rgb565 = 4, rgb5a3 = 5, rgba8 = 6, c4 = 8, c8 = 9, c14x2 = 10, cmpr = 14
};

// One TPL image: stored level bytes, padded to whole tiles.
struct GxImage {
    GxFormat format = GxFormat::cmpr;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<Bytes> levels;
};

struct WiiTexture {
    std::string name;               // 96-byte field, stale bytes after its zero
    GxImage colour;
    std::optional<GxImage> alpha;   // IA8 whose intensity is the colour's alpha
    uint32_t paletteHeader = 0;     // a non-zero palette header offset for the colour image
};

// Byte offsets inside a 140-byte Wii record.
namespace wiiRecord {
constexpr uint32_t next = 0, previous = 4, name = 8, tpl = 0x80, stale = 0x84, tplSize = 0x88, size = 140;
}

// Offsets inside an embedded TPL: the image table, and the image headers of a
// one- and of a two-image TPL.
namespace wiiTpl {
constexpr uint32_t imageCount = 4, imageTable = 8, firstTable = 0x0C, oneImageHeader = 0x14,
                   twoImageHeaders[2] = {0x1C, 0x40};
// Inside an image header.
constexpr uint32_t height = 0, width = 2, format = 4, data = 8, maxLod = 0x22;
}

// A plain Wii dictionary. `littleEndianCount` stores the texture count
// little-endian, as one retail file does.
Bytes writeWii(const std::vector<WiiTexture>& textures, bool backwards = false, Mh2FrameLayout* layout = nullptr,
               bool littleEndianCount = false);

// Encoders, from pixels (blue, green, red, alpha in rows) to GX tiles. CMPR
// images are made from DXT1 blocks (ceil(w/4) x ceil(h/4), rows of blocks),
// moved into tiles; sub-blocks in the tile padding get `padding`.
Bytes gxEncode(GxFormat format, const Bytes& bgra, uint32_t width, uint32_t height);
Bytes cmprFromDxt1(const Bytes& dxt1, uint32_t width, uint32_t height, uint8_t padding = 0xA5);
// The pixels a GX decode gives for `bgra` encoded in `format` (not CMPR): the
// quantisation of the format, widened by repeating bits.
Bytes gxExpected(GxFormat format, const Bytes& bgra, uint32_t width, uint32_t height);
// Byte size of a w x h level in `format`, padded to whole tiles.
uint32_t gxLevelSize(GxFormat format, uint32_t width, uint32_t height);

// A CMPR image with `levelCount` levels, from noise encoded as DXT1; `dxt1`
// receives each level's DXT1 blocks.
GxImage cmprImage(uint32_t width, uint32_t height, unsigned levelCount, unsigned seed, std::vector<Bytes>* dxt1);
// An image of another format, from noise; `pixels` receives each level's
// source pixels.
GxImage gxImage(GxFormat format, uint32_t width, uint32_t height, unsigned levelCount, unsigned seed,
                std::vector<Bytes>* pixels);

// ---- Envelopes ----

// "Z2HM" with a little-endian size, or "MH2Z" with a big-endian one, then the
// dictionary as one zlib stream.
Bytes wrapZ2hm(const Bytes& dictionary, int level = 9);
Bytes wrapMh2z(const Bytes& dictionary, int level = 9);

// The sample files in samples/: a PS2, a PSP and a Wii dictionary, small and
// each with every kind of texture its console has, in their envelopes; and
// the plain dictionaries inside them.
std::vector<Mh2ConsoleTexture> ps2SampleTextures();
std::vector<Mh2ConsoleTexture> pspSampleTextures();
std::vector<WiiTexture> wiiSampleTextures();
Bytes ps2SamplePlain();
Bytes pspSamplePlain();
Bytes wiiSamplePlain();
Bytes ps2Sample();
Bytes pspSample();
Bytes wiiSample();

} // namespace korvel_test
