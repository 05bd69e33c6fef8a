// The Wii writer. A TPL is written as the reader reads it: magic 00 20 AF 30,
// the image count, the image table at 0x0C, the image headers (at 0x14 with
// one image, at 0x1C and 0x40 with two), then the levels of each image back
// to back from 0x40 (one image) or 0x80 (two). Header fields that don't
// describe the texture (wrapping, filters, LOD bias) are kept.
#include "formats/manhunt2/WiiWriter.h"

#include <cstring>
#include <string>

#include "core/WorkThreads.h"
#include "formats/manhunt2/Cmpr.h"
#include "formats/manhunt2/GxTexture.h"
#include "formats/manhunt2/Mh2Frame.h"
#include "formats/manhunt2/WiiTexture.h"
#include "texture/Decode.h"
#include "texture/Encode.h"

namespace {

constexpr unsigned tplBlock = 1; // the frame's kind of piece for a TPL
constexpr uint32_t tplMagic = 0x0020AF30;
constexpr unsigned imageHeaderSize = 0x24;
constexpr unsigned headerAt[2][2] = {{0x14, 0}, {0x1C, 0x40}};
constexpr unsigned dataAt[2] = {0x40, 0x80};
// Image header fields.
constexpr unsigned fieldHeight = 0, fieldWidth = 2, fieldFormat = 4, fieldData = 8, fieldMinFilter = 0x14,
                   fieldMaxLod = 0x22;
constexpr uint32_t filterLinear = 1, filterLinearMipLinear = 5;

// What the original TPL holds: its images' formats and header bytes.
struct OriginalTpl {
    unsigned images = 1;
    uint32_t colourFormat = gx::cmpr;
    unsigned width = 0, height = 0, levels = 0;
    const uint8_t* colourLevel0 = nullptr; // the colour image's stored levels
    uint8_t headers[2][imageHeaderSize] = {};
};

// The reader has checked the TPL and its image table.
OriginalTpl originalTpl(const uint8_t* tpl)
{
    OriginalTpl original;
    original.images = loadBE32(tpl + 4);
    const uint32_t table = loadBE32(tpl + 8);
    for (unsigned i = 0; i < original.images; ++i)
        std::memcpy(original.headers[i], tpl + loadBE32(tpl + table + 8 * i), imageHeaderSize);
    const uint8_t* colour = original.headers[0];
    original.height = loadBE16(colour + fieldHeight);
    original.width = loadBE16(colour + fieldWidth);
    original.colourFormat = loadBE32(colour + fieldFormat);
    original.levels = colour[fieldMaxLod] + 1u;
    original.colourLevel0 = tpl + loadBE32(colour + fieldData);
    return original;
}

// The form a replacement is stored in: the GX format asked for alone, or
// the original's form, in which a texture with alpha gets the form the game
// gives its translucent textures, CMPR with an IA8 alpha image (CMPR alone
// keeps one bit of alpha, which the reader doesn't report).
struct TplForm {
    uint32_t format;
    bool alphaImage;
};

TplForm formFor(const OriginalTpl& original, const RsTexture& texture, uint32_t wanted)
{
    if (wanted != wiiOriginalForm)
        return {wanted, false};
    return {original.colourFormat,
            original.images == 2 || (original.colourFormat == gx::cmpr && texture.hasAlpha != 0)};
}

// The new TPL of one texture.
class TplBuilder {
public:
    TplBuilder(const OriginalTpl& original, const RwTextureNativeSection& texture, uint32_t wanted)
        : original(original), texture(texture), width(texture.width), height(texture.height),
          levels(texture.levels.levelCount())
    {
        const bool dxt1 = texture.dxtVersion == 1;
        const TplForm form = formFor(original, texture, wanted);
        format = form.format;
        alphaImage = form.alphaImage;
        if (format == gx::cmpr && !alphaImage && dxt1) {
            moveBlocks();
            return;
        }
        decodeAll();
        if (format == gx::cmpr)
            encodeCmpr(dxt1);
        else
            encodeGx();
    }

    std::vector<uint8_t> bytes() const
    {
        const unsigned images = alphaImage ? 2 : 1;
        std::vector<uint8_t> tpl(dataAt[images - 1]);
        storeBE32(&tpl[0], tplMagic);
        storeBE32(&tpl[4], images);
        storeBE32(&tpl[8], 0x0C);
        uint32_t at = dataAt[images - 1];
        for (unsigned i = 0; i < images; ++i) {
            const std::vector<uint8_t>& data = i == 0 ? colour : alpha;
            const unsigned header = headerAt[images - 1][i];
            storeBE32(&tpl[0x0C + 8 * i], header);
            uint8_t* h = &tpl[header];
            std::memcpy(h, original.headers[i < original.images ? i : 0], imageHeaderSize);
            storeBE16(h + fieldHeight, static_cast<uint16_t>(height));
            storeBE16(h + fieldWidth, static_cast<uint16_t>(width));
            storeBE32(h + fieldFormat, i == 0 ? format : gx::ia8);
            storeBE32(h + fieldData, at);
            // Retail TPLs filter between levels when they have several.
            const uint32_t filter = loadBE32(h + fieldMinFilter);
            if (filter == filterLinear || filter == filterLinearMipLinear)
                storeBE32(h + fieldMinFilter, levels > 1 ? filterLinearMipLinear : filterLinear);
            h[fieldMaxLod] = static_cast<uint8_t>(levels - 1);
            tpl.insert(tpl.end(), data.begin(), data.end());
            at += static_cast<uint32_t>(data.size());
        }
        return tpl;
    }

private:
    uint64_t gxLevel(uint32_t gxFormat, unsigned level) const
    {
        return gx::levelBytes(gxFormat, levelSide(width, level), levelSide(height, level));
    }

    // The colour image's levels, zero or (same size and levels) the
    // original's bytes, so that the tile padding stays as it was.
    void startColour()
    {
        uint64_t total = 0;
        for (unsigned i = 0; i < levels; ++i)
            total += gxLevel(format, i);
        if (width == original.width && height == original.height && levels == original.levels &&
            format == original.colourFormat)
            colour.assign(original.colourLevel0, original.colourLevel0 + total);
        else
            colour.assign(total, 0);
    }

    void moveBlocks()
    {
        startColour();
        uint8_t* out = colour.data();
        unsigned i = 0;
        texture.levels.forEachLevel([&](const uint8_t* bytes, unsigned) {
            dxt1ToCmpr(bytes, levelSide(width, i), levelSide(height, i), out);
            out += gxLevel(gx::cmpr, i);
            ++i;
        });
    }

    void decodeAll()
    {
        unsigned i = 0;
        texture.levels.forEachLevel([&](const uint8_t* bytes, unsigned size) {
            pictures.push_back(decodeLevel(texture, i, bytes, size));
            ++i;
        });
    }

    // CMPR: the colour as DXT1 (moved when the replacement is DXT1), and the
    // alpha in an IA8 image when the original had one.
    void encodeCmpr(bool dxt1)
    {
        if (dxt1) {
            moveBlocks();
        } else {
            startColour();
            uint8_t* out = colour.data();
            for (unsigned i = 0; i < levels; ++i) {
                RgbaImage opaque = pictures[i];
                // With an alpha image the colour is opaque; without one, DXT1's
                // one bit of alpha is all CMPR keeps.
                if (alphaImage)
                    for (size_t k = 3; k < opaque.pixels.size(); k += 4)
                        opaque.pixels[k] = 255;
                const std::vector<uint8_t> blocks = encodeLevel(opaque, PixelFormat::dxt1, 0);
                dxt1ToCmpr(blocks.data(), levelSide(width, i), levelSide(height, i), out);
                out += gxLevel(gx::cmpr, i);
            }
        }
        if (alphaImage)
            encodeAlpha();
    }

    // IA8: intensity the colour's alpha, its own alpha opaque.
    void encodeAlpha()
    {
        for (unsigned i = 0; i < levels; ++i) {
            RgbaImage grey = pictures[i];
            for (size_t k = 0; k < grey.pixels.size(); k += 4) {
                const uint8_t a = grey.pixels[k + 3];
                grey.pixels[k] = grey.pixels[k + 1] = grey.pixels[k + 2] = a;
                grey.pixels[k + 3] = 255;
            }
            const size_t at = alpha.size();
            alpha.resize(at + gxLevel(gx::ia8, i));
            gx::encodeLevel(gx::ia8, grey.pixels.data(), grey.width, grey.height, &alpha[at]);
        }
    }

    void encodeGx()
    {
        for (unsigned i = 0; i < levels; ++i) {
            const size_t at = colour.size();
            colour.resize(at + gxLevel(format, i));
            gx::encodeLevel(format, pictures[i].pixels.data(), pictures[i].width, pictures[i].height, &colour[at]);
        }
        if (alphaImage)
            encodeAlpha();
    }

    const OriginalTpl& original;
    const RwTextureNativeSection& texture;
    unsigned width, height, levels;
    uint32_t format;
    std::vector<RgbaImage> pictures;
    bool alphaImage = false;
    std::vector<uint8_t> colour, alpha;
};

} // namespace

std::string wiiReplacedForm(const uint8_t* tpl, const RsTexture& texture, uint32_t wanted)
{
    const TplForm form = formFor(originalTpl(tpl), texture, wanted);
    return wiiFormName(form.format, form.alphaImage);
}

void requireWiiSize(const char* name, unsigned width, unsigned height)
{
    if (width > 1024 || height > 1024)
        throw RsString("the texture %s is %u x %u pixels: a Wii TPL holds sides of at most 1024", 128, name, width,
                       height);
}

void rewriteTdct(BufferStream& result, BufferStream& original, const Tcdt& tcdt,
                 const std::vector<const RwTextureNativeSection*>& replacements, const std::vector<uint32_t>& wanted)
{
    const uint8_t* in = original.bytes();
    const unsigned textures = tcdt.count;
    Mh2FrameWriter frame(true, 32, {wiiRecord::tpl});
    // The replaced textures' TPLs are encoded on their own, on the pool's
    // threads; a failure is the first texture's in order.
    std::vector<std::vector<uint8_t>> tpls(textures);
    forEachOnThreads(textures, 0, [&](size_t i) {
        if (!replacements[i])
            return;
        const RwTextureNativeSection& texture = *replacements[i];
        requireWiiSize(texture.name.c_str(), texture.width, texture.height);
        const uint32_t tplAt = loadBE32(in + tcdt.recordOffsets.data[i] + wiiRecord::tpl);
        tpls[i] = TplBuilder(originalTpl(in + tplAt), texture, i < wanted.size() ? wanted[i] : wiiOriginalForm).bytes();
    });
    for (unsigned i = 0; i < textures; ++i) {
        const unsigned at = tcdt.recordOffsets.data[i];
        const unsigned record = frame.addOld(i, Mh2FrameWriter::record, at, wiiRecord::size);
        const uint32_t tplAt = loadBE32(in + at + wiiRecord::tpl);
        const unsigned tpl = frame.addOld(i, tplBlock, tplAt, loadLE32(in + at + wiiRecord::tplSize));
        if (!replacements[i])
            continue;
        frame.rewrite(record, wiiRecord::size);
        frame.rewrite(tpl, tpls[i].size());
    }
    frame.layOut(original);
    frame.write(result, [&](const Mh2FrameWriter::Piece& piece, uint8_t* to) {
        const std::vector<uint8_t>& tpl = tpls[piece.texture];
        if (piece.kind == Mh2FrameWriter::record)
            storeLE32(to + wiiRecord::tplSize, static_cast<uint32_t>(tpl.size()));
        else
            std::memcpy(to, tpl.data(), tpl.size());
    });
}
