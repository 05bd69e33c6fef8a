// korvel-fuzz-seeds DIR: writes the starting corpus of every fuzz target into
// DIR/<target>/, built from the same writers the tests use, so no corpus is
// kept in the repository.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <zlib.h>

#include "formats/bully/Nft.h"
#include "formats/manhunt2/Tcdt.h"
#include "formats/stories/Tex.h"
#include "rw/TextureDictionary.h"
#include "tests/support/Files.h"
#include "tests/support/Mh2ConsoleWriter.h"
#include "tests/support/Mh2Writer.h"
#include "tests/support/NifWriter.h"
#include "tests/support/PictureWriter.h"
#include "tests/support/D3dTxdWriter.h"
#include "tests/support/Ps2TxdWriter.h"
#include "tests/support/StoriesWriter.h"
#include "tests/support/XboxTxdWriter.h"

namespace fs = std::filesystem;
using korvel_test::Bytes;

namespace {

class Corpus {
public:
    Corpus(const fs::path& root, const char* target) : directory(root / target) { fs::create_directories(directory); }
    void add(const std::string& name, const Bytes& bytes)
    {
        korvel_test::writeFile((directory / name).string(), bytes);
        ++written;
    }
    unsigned written = 0;

private:
    fs::path directory;
};

// Bytes with some structure: runs, repeats at various distances, noise.
Bytes sampleData(size_t size, unsigned seed)
{
    Bytes data(size);
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        unsigned kind = (i / 97 + seed) % 4;
        if (kind == 0)
            data[i] = static_cast<uint8_t>(state >> 24);
        else if (kind == 1 || i < 300)
            data[i] = static_cast<uint8_t>('a' + (i % 7));
        else if (kind == 2)
            data[i] = data[i - 1 - (state >> 28)];
        else
            data[i] = data[i - 300];
    }
    return data;
}

Bytes zlibCompress(const Bytes& data, int level, int strategy)
{
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, 15, 8, strategy) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    Bytes out(deflateBound(&stream, static_cast<uLong>(data.size())));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The inflate target reads a 32-bit output size, then a zlib stream.
void writeInflateSeeds(const fs::path& root)
{
    Corpus corpus(root, "inflate");
    const size_t sizes[] = {0, 1, 300, 5000, 40000};
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE};
    const int levels[] = {0, 1, 6, 9};
    unsigned n = 0;
    for (size_t size : sizes)
        for (int strategy : strategies)
            for (int level : levels) {
                if (level == 0 && strategy != Z_DEFAULT_STRATEGY)
                    continue;
                Bytes data = sampleData(size, n);
                Bytes seed;
                korvel_test::putU32(seed, static_cast<uint32_t>(size));
                Bytes compressed = zlibCompress(data, level, strategy);
                seed.insert(seed.end(), compressed.begin(), compressed.end());
                corpus.add("zlib-" + std::to_string(n++), seed);
            }
    std::printf("inflate: %u seeds\n", corpus.written);
}

class VectorOutStream : public RsOutStream {
public:
    void write(const void* data, unsigned count) override
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + count);
    }
    Bytes bytes;
};

// The TXD the library writes for a game file.
template <class Dictionary, class... Options>
Bytes convertedTxd(const Bytes& file, Options... options)
{
    BufferStream in(static_cast<unsigned>(file.size()), file.data());
    Dictionary dictionary;
    dictionary.load(in, options...);
    VectorOutStream out;
    dictionary.writeTxd(out);
    return out.bytes;
}

// PS2 and Xbox dictionaries of every raster kind their readers take: small
// sides, so that the fuzzer reaches the GS packets, CLUTs and Morton order
// quickly.
void addConsoleTxdSeeds(Corpus& corpus)
{
    using namespace korvel_test;
    Ps2TxdTexture pal4 = ps2NoiseTexture(16, 8, 4, 0x4504, 2, 1);
    Ps2TxdTexture pal4Old = ps2NoiseTexture(8, 8, 4, 0x4504, 1, 2);
    pal4Old.stamp = 0x00000310;
    Ps2TxdTexture pal8Plain = ps2NoiseTexture(16, 4, 8, 0x2504, 1, 3);
    pal8Plain.layout = 0;
    pal8Plain.stamp = 0x00000310;
    corpus.add("ps2-palettes", ps2Txd({pal4, ps2NoiseTexture(16, 16, 8, 0x2504, 2, 4),
                                       ps2NoiseTexture(8, 4, 8, 0x2104, 1, 5)}));
    corpus.add("ps2-layouts", ps2Txd({pal4Old, pal8Plain}, 0x00000310));
    corpus.add("ps2-colours", ps2Txd({ps2NoiseTexture(4, 4, 32, 0x0504, 3, 6), ps2NoiseTexture(4, 2, 24, 0x0604, 1, 7),
                                      ps2NoiseTexture(4, 4, 16, 0x0104, 2, 8)}));
    corpus.add("xbox-dxt", xboxTxd({xboxNoiseTexture(8, 8, 16, 0x0200, 0x0C, 2, 1),
                                    xboxNoiseTexture(4, 4, 16, 0x0300, 0x0E, 1, 2),
                                    xboxNoiseTexture(8, 4, 16, 0x0300, 0x0F, 1, 3)}));
    corpus.add("xbox-pixels", xboxTxd({xboxNoiseTexture(4, 4, 32, 0x0500, 0, 3, 4),
                                       xboxNoiseTexture(4, 2, 16, 0x0200, 0, 2, 5),
                                       xboxNoiseTexture(2, 2, 8, 0x0400, 0, 1, 6)}));
    corpus.add("xbox-palettes", xboxTxd({xboxNoiseTexture(4, 4, 8, 0x2500, 0, 1, 7),
                                         xboxNoiseTexture(4, 4, 4, 0x4600, 0, 2, 8)}));
}

// Direct3D 8 and 9 dictionaries of every raster kind the PC games and tools
// store (palettes, 16-bit, luminance, DXT1 to DXT5, levels smaller than a
// block), with extension plugins, and the file-level oddities of real files.
void addD3dTxdSeeds(Corpus& corpus)
{
    using namespace korvel_test;
    for (uint32_t platform : {8u, 9u}) {
        D3dTxdPlan plan;
        plan.stamp = platform == 8 ? 0x1003FFFF : 0x1803FFFF;
        plan.deviceId = platform == 8 ? 0 : 2;
        uint32_t seed = 1;
        for (D3dKind kind : allD3dKinds) {
            if (platform == 8 && kind == D3dKind::a8l8)
                continue;
            D3dNativeSpec native = d3dNative(kind, platform, d3dKindName(kind), 8, 4, 3, seed++);
            native.stamp = native.structStamp = native.extensionStamp = plan.stamp;
            if (seed % 3 == 0)
                native.extension = {0x10, 1, 0, 0, 4, 0, 0, 0, 0x10, 0, 0, 0, 0xC0, 0x0F, 0, 0}; // sky mipmap
            plan.natives.push_back(native);
        }
        corpus.add(platform == 8 ? "d3d8-every-kind" : "d3d9-every-kind", d3dTxdBytes(plan));
    }
    D3dTxdPlan odd;
    odd.stamp = 0x0401FFFF;
    odd.natives.push_back(d3dNative(D3dKind::pal4, 8, "menu", 4, 4, 1, 3));
    odd.natives.push_back(d3dNative(D3dKind::c8888, 9, "zero", 4, 4, 1, 4));
    odd.natives[1].levelCount = 0;
    odd.trailing.assign(64, 0);
    corpus.add("d3d-oddities", d3dTxdBytes(odd));
    odd.trailing.clear();
    odd.sizeCountsHeader = true;
    corpus.add("d3d-size-with-header", d3dTxdBytes(odd));
}

// A small dictionary written by the library itself: 32-bit pixels with mip
// levels, DXT1 and DXT5; and the TXD files of the three sample files.
class SeedTexture : public StoriesTexture {};

void writeTxdSeeds(const fs::path& root)
{
    Corpus corpus(root, "txd");
    RsTextureDictionary<SeedTexture> dictionary;
    dictionary.allocate(3, nullptr);
    struct Shape {
        const char* name;
        uint8_t dxtVersion;
        uint8_t hasAlpha;
        std::vector<unsigned> levels;
    };
    const Shape shapes[] = {{"pixels", 0, 1, {64, 16, 4}}, {"dxt1", 1, 0, {32, 8, 8, 8}}, {"dxt5", 5, 1, {64}}};
    for (unsigned i = 0; i < 3; ++i) {
        SeedTexture& texture = dictionary.data[i];
        const Shape& shape = shapes[i];
        texture.name = shape.name;
        texture.width = texture.height = static_cast<uint16_t>(i == 0 ? 4 : 8);
        texture.dxtVersion = shape.dxtVersion;
        texture.hasAlpha = shape.hasAlpha;
        texture.mipSizes.resize(static_cast<unsigned>(shape.levels.size()));
        unsigned total = 0;
        for (unsigned l = 0; l < shape.levels.size(); ++l)
            total += texture.mipSizes.data[l] = shape.levels[l];
        Bytes pixels = sampleData(total, i);
        texture.raster = TexRasterStream(total, pixels.data());
    }
    BufferStream out(1 << 16);
    dictionary.writeTxd(out);
    corpus.add("three-textures", Bytes(out.bytes(), out.bytes() + out.tell()));
    corpus.add("from-nft", convertedTxd<Nft>(korvel_test::sampleNft(), true));
    corpus.add("from-tex", convertedTxd<Tcdt>(korvel_test::mh2Sample()));
    corpus.add("from-chk", convertedTxd<Tex>(korvel_test::writeChk(korvel_test::chkSample())));
    addConsoleTxdSeeds(corpus);
    addD3dTxdSeeds(corpus);
    std::printf("txd: %u seeds\n", corpus.written);
}

// Bully: the sample file in both byte orders, and small files of each pixel
// format the reader expands or copies.
void writeNftSeeds(const fs::path& root)
{
    using namespace korvel_test;
    Corpus corpus(root, "nft");
    corpus.add("sample", sampleNft());
    for (const NamedNft& file : nftVariety())
        corpus.add(file.name, file.bytes);
    std::printf("nft: %u seeds\n", corpus.written);
}

// Manhunt 2: the samples of every platform, compressed and plain, and small
// dictionaries of each record kind and pixel block kind, some with their
// records out of order.
void writeTcdtSeeds(const fs::path& root)
{
    using namespace korvel_test;
    Corpus corpus(root, "tcdt");
    corpus.add("sample", mh2Sample());
    corpus.add("sample-plain", mh2SamplePlain());
    std::vector<Mh2TextureSource> textures = {
        makeMh2Texture("square", 8, 8, Mh2Format::dxt1, 4, 1),
        makeMh2Texture("wide", 16, 4, Mh2Format::dxt5, 3, 2),
        makeMh2Texture("pixels", 4, 2, Mh2Format::bgra32, 1, 3),
    };
    Bytes plain = writeTcdt(textures, {2, 0, 1});
    corpus.add("small-plain", plain);
    corpus.add("small", compressZ2hm(plain));
    corpus.add("small-stored", compressZ2hm(plain, 0));

    // The consoles: the samples, and small dictionaries of each record kind
    // and pixel layout, plain so that the fuzzer reaches the records.
    corpus.add("ps2-sample", ps2Sample());
    corpus.add("psp-sample", pspSample());
    corpus.add("wii-sample", wiiSample());
    const Mh2Console ps2 = Mh2Console::ps2, psp = Mh2Console::psp;
    corpus.add("ps2-small", writeMh2Console({mh2PaletteTexture("s8", 16, 16, 8, 2, 1, ps2, 1),
                                             mh2PaletteTexture("s4", 32, 16, 4, 3, 1, ps2, 2),
                                             mh2PaletteTexture("p4", 8, 8, 4, 1, 0, ps2, 3),
                                             mh2TrueColourTexture("c", 4, 2, ps2, 4)},
                                            ps2, true));
    corpus.add("psp-small", writeMh2Console({mh2PaletteTexture("t8", 32, 8, 8, 1, 0, psp, 5),
                                             mh2PaletteTexture("t4", 64, 8, 4, 1, 0, psp, 6),
                                             mh2PaletteTexture("p4", 8, 8, 4, 1, 0, psp, 7)},
                                            psp));
    std::vector<WiiTexture> wii(4);
    wii[0].name = "cmpr";
    wii[0].colour = cmprImage(8, 8, 4, 8, nullptr);
    wii[1].name = "cmpr-alpha";
    wii[1].colour = cmprImage(8, 4, 2, 9, nullptr);
    wii[1].alpha = gxImage(GxFormat::ia8, 4, 4, 1, 10, nullptr);
    wii[2].name = "rgb5a3";
    wii[2].colour = gxImage(GxFormat::rgb5a3, 4, 4, 2, 11, nullptr);
    wii[3].name = "i4";
    wii[3].colour = gxImage(GxFormat::i4, 8, 8, 1, 12, nullptr);
    corpus.add("wii-small", writeWii(wii, true));
    std::printf("tcdt: %u seeds\n", corpus.written);
}

// Stories: the samples, and small dictionaries of every raster-record layout
// with each raster kind, with and without a relocation table; PS2 ones also
// with mirrored flag words and per-level swizzle masks with gaps, PSP ones
// with levels under 8 rows, plain rows and a chain cut short.
void writeTexSeeds(const fs::path& root)
{
    using namespace korvel_test;
    Corpus corpus(root, "tex");
    corpus.add("sample", writeChk(chkSample()));
    corpus.add("psp-sample", writeChk(chkPspSample()));
    ChkFile small;
    small.textures.push_back(trueColourTexture("colour", 2, 1, false, 1));
    small.textures.push_back(trueColourTexture("swizzled", 3, 3, true, 2, false, 2));
    small.textures.push_back(palettisedTexture("four", 4, 2, 4, 2, 0, 3));
    small.textures.push_back(palettisedTexture("eight", 5, 4, 8, 3, 0x6, 4));
    corpus.add("small", writeChk(small));
    small.rasterRecordFlag = true;
    small.recordsBackwards = true;
    corpus.add("small-flagged-backwards", writeChk(small));
    small.rasterRecordFlag = false;
    small.recordsBackwards = false;
    for (ChkRecord record : {ChkRecord::ps2Short, ChkRecord::ps2Long}) {
        const std::string name = record == ChkRecord::ps2Short ? "ps2-short" : "ps2-long";
        ChkFile file = small;
        file.record = record;
        file.relocationTable = true;
        corpus.add(name + "-table", writeChk(file));
        for (ChkTexture& t : file.textures)
            t.mirroredWord = true;
        file.relocationTable = false;
        corpus.add(name + "-mirrored", writeChk(file));
    }
    ChkFile psp;
    psp.record = ChkRecord::psp;
    psp.textures.push_back(palettisedTexture("four", 5, 3, 4, 3, 0, 5, ChkRecord::psp));
    psp.textures.push_back(palettisedTexture("eight", 4, 4, 8, 4, 0, 6, ChkRecord::psp));
    psp.textures.push_back(trueColourTexture("colour", 3, 2, false, 7, false, 2, ChkRecord::psp));
    psp.textures.push_back(trueColourTexture("plain", 2, 2, false, 8, false, 1, ChkRecord::psp));
    psp.textures.back().tiled = false;
    psp.textures.push_back(palettisedTexture("cut", 4, 4, 8, 3, 0, 9, ChkRecord::psp));
    psp.textures.back().levelsStored = 1;
    corpus.add("psp", writeChk(psp));
    psp.relocationTable = true;
    psp.pspGame = 4;
    corpus.add("psp-table", writeChk(psp));
    std::printf("tex: %u seeds\n", corpus.written);
}

// Import: game files of every writable format with their own conversion, unchanged and
// with one level byte changed, each as a 32-bit length, the game file and the
// TXD.
void writeImportSeeds(const fs::path& root)
{
    using namespace korvel_test;
    Corpus corpus(root, "import");
    auto seed = [&](const std::string& name, const Bytes& game, const Bytes& txd) {
        for (bool edited : {false, true}) {
            Bytes input(4);
            storeLE32(input.data(), static_cast<uint32_t>(game.size()));
            input.insert(input.end(), game.begin(), game.end());
            input.insert(input.end(), txd.begin(), txd.end());
            // The last byte of the last texture's last level, before the two
            // closing extension chunks.
            if (edited)
                input[input.size() - 25] ^= 0x5A;
            corpus.add(name + (edited ? "-edited" : ""), input);
        }
    };
    const std::vector<Mh2TextureSource> textures = {
        makeMh2Texture("square", 8, 8, Mh2Format::dxt1, 4, 1),
        makeMh2Texture("wide", 16, 4, Mh2Format::dxt3, 3, 2),
        makeMh2Texture("pixels", 4, 2, Mh2Format::bgra32, 1, 3),
    };
    const Bytes pc = writePcTcdt(textures);
    seed("tex-pc", pc, convertedTxd<Tcdt>(pc));
    const Bytes compressed = compressZ2hm(pc, 1);
    seed("tex-z2hm", compressed, convertedTxd<Tcdt>(compressed));
    seed("tex-sample", mh2Sample(), convertedTxd<Tcdt>(mh2Sample()));
    seed("nft-sample", sampleNft(), convertedTxd<Nft>(sampleNft(), true));
    // The console writers: the samples (each ends in a 32-bit texture) and
    // dictionaries ending in a palette texture, so that the edited byte
    // makes them quantise.
    seed("tex-ps2", ps2Sample(), convertedTxd<Tcdt>(ps2Sample()));
    seed("tex-psp", pspSample(), convertedTxd<Tcdt>(pspSample()));
    seed("tex-wii", wiiSample(), convertedTxd<Tcdt>(wiiSample()));
    const Bytes ps2 = writeMh2Console({mh2TrueColourTexture("blood", 8, 8, Mh2Console::ps2, 1),
                                       mh2PaletteTexture("grate", 32, 32, 4, 3, 3, Mh2Console::ps2, 2)},
                                      Mh2Console::ps2);
    seed("tex-ps2-palette", ps2, convertedTxd<Tcdt>(ps2));
    const Bytes psp = writeMh2Console({mh2PaletteTexture("sign", 16, 8, 8, 1, 0, Mh2Console::psp, 3)},
                                      Mh2Console::psp);
    seed("tex-psp-palette", psp, convertedTxd<Tcdt>(psp));
    NifWriter big(true);
    big.addTexture("wall_d.dds", nifDxtImage(nifDxt1, 16, 8, 3, 1));
    big.addTexture("rgba.dds", nifTrueColourImage(nifRgba, 2, 4, 2, 4));
    seed("nft-big", big.bytes(), convertedTxd<Nft>(big.bytes(), true));
    const Bytes chkPs2 = writeChk(chkSample()), chkPsp = writeChk(chkPspSample());
    seed("chk-ps2", chkPs2, convertedTxd<Tex>(chkPs2));
    seed("chk-psp", chkPsp, convertedTxd<Tex>(chkPsp));
    ChkFile vcs = chkSample();
    vcs.rasterRecordFlag = false;
    vcs.record = ChkRecord::ps2Long;
    vcs.relocationTable = true;
    for (ChkTexture& texture : vcs.textures)
        texture.mirroredWord = true;
    const Bytes chkVcs = writeChk(vcs);
    seed("chk-ps2-mirrored", chkVcs, convertedTxd<Tex>(chkVcs));
    // Pictures that record their texture, into a game file and into a TXD.
    auto pictureSeed = [&](const std::string& name, const Bytes& target, const Bytes& picture) {
        Bytes input(4);
        storeLE32(input.data(), static_cast<uint32_t>(target.size()));
        input.insert(input.end(), target.begin(), target.end());
        input.insert(input.end(), picture.begin(), picture.end());
        corpus.add(name, input);
    };
    PngOptions named;
    named.textureName = "square";
    pictureSeed("png-tex", pc, pngFile(8, 8, gradientPicture(8, 8, 1, true), named));
    named.interlaced = true;
    pictureSeed("png-interlaced-z2hm", compressed, pngFile(16, 8, gradientPicture(16, 8, 2, true), named));
    named.interlaced = false;
    named.textureName = "wall_d";
    pictureSeed("png-txd", convertedTxd<Nft>(big.bytes(), true), pngFile(4, 4, gradientPicture(4, 4, 3, true), named));
    Bytes dds = ddsFile("DXT5", 8, 8, 2, Bytes(64 + 16, 0x33));
    // The texture name in the reserved words, as export records it.
    const char tag[] = "KVTNwide";
    std::memcpy(dds.data() + 32, tag, sizeof tag);
    pictureSeed("dds-tex", pc, dds);

    // Pictures of every kind the writers make, into a target of every
    // platform: PNG with and without alpha, cut-out and translucent,
    // interlaced and 16-bit, and DDS files of each format; each names a
    // texture of its target. One picture of a real size shows the harness's
    // bound on pictures (it is decoded, not imported).
    struct PictureTarget {
        const char* name;
        Bytes file;
        const char* texture;
    };
    const std::vector<PictureTarget> targets = {
        {"pc", pc, "square"},
        {"ps2", ps2, "grate"},
        {"psp", psp, "sign"},
        {"wii-cmpr", wiiSample(), "wall_brick"},
        {"wii-alpha", wiiSample(), "fence_alpha"},
        {"wii-rgba8", wiiSample(), "blood"},
        {"nft", big.bytes(), "wall_d"},
        {"chk-ps2", chkPs2, "sign"},
        {"chk-psp", chkPsp, "poster"},
        {"txd", convertedTxd<Tcdt>(pc), "wide"},
    };
    auto cutOut = [](Bytes rgba) {
        for (size_t i = 3; i < rgba.size(); i += 4)
            rgba[i] = (i / 4) % 3 == 0 ? 0 : 255;
        return rgba;
    };
    for (const PictureTarget& target : targets) {
        PngOptions options;
        options.textureName = target.texture;
        const std::string prefix = std::string("picture-") + target.name;
        pictureSeed(prefix + "-opaque", target.file, pngFile(16, 16, gradientPicture(16, 16, 4, true), options));
        pictureSeed(prefix + "-translucent", target.file, pngFile(8, 8, gradientPicture(8, 8, 5), options));
        pictureSeed(prefix + "-cutout", target.file, pngFile(32, 32, cutOut(gradientPicture(32, 32, 6, true)), options));
        options.rgb = true;
        pictureSeed(prefix + "-rgb", target.file, pngFile(4, 8, gradientPicture(4, 8, 7, true), options));
        options.rgb = false;
        options.interlaced = true;
        pictureSeed(prefix + "-interlaced", target.file, pngFile(8, 4, gradientPicture(8, 4, 8), options));
        options.interlaced = false;
        options.bitDepth = 16;
        pictureSeed(prefix + "-16bit", target.file, pngFile(4, 4, gradientPicture(4, 4, 9), options));
        const std::string tag = std::string("KVTN") + target.texture;
        auto named = [&](Bytes file) {
            std::memcpy(file.data() + 32, tag.data(), tag.size());
            return file;
        };
        pictureSeed(prefix + "-dxt1", target.file, named(ddsFile("DXT1", 8, 8, 4, sampleData(32 + 8 + 8 + 8, 10))));
        pictureSeed(prefix + "-dxt3", target.file, named(ddsFile("DXT3", 16, 8, 2, sampleData(128 + 32, 11))));
        pictureSeed(prefix + "-argb", target.file, named(ddsFile("", 4, 4, 3, sampleData(64 + 16 + 4, 12))));
        pictureSeed(prefix + "-xrgb", target.file, named(ddsFile("", 8, 2, 1, sampleData(64, 13), false)));
    }
    PngOptions large;
    large.textureName = "grate";
    pictureSeed("picture-ps2-large", ps2, pngFile(256, 256, gradientPicture(256, 256, 14), large));
    std::printf("import: %u seeds\n", corpus.written);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvel-fuzz-seeds DIR\n");
        return 2;
    }
    try {
        fs::path root(argv[1]);
        writeInflateSeeds(root);
        writeTxdSeeds(root);
        writeNftSeeds(root);
        writeTexSeeds(root);
        writeTcdtSeeds(root);
        writeImportSeeds(root);
    } catch (const RsString& failure) {
        std::fprintf(stderr, "korvel-fuzz-seeds: %s\n", failure.c_str());
        return 1;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "korvel-fuzz-seeds: %s\n", failure.what());
        return 1;
    }
    return 0;
}
