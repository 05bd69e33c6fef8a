// Writes the input folder of bench/cli_bench.sh: Bully, Manhunt 2 (plain and
// compressed) and Stories (32-bit and palettised) files in sub-folders, about
// the requested number of megabytes in all, plus a number of small files that
// weigh the per-file cost. The content comes from the test writers.
//
//   korvel-bench-inputs DIR MEGABYTES SMALL_FILES
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Mh2Writer.h"
#include "tests/support/NifWriter.h"
#include "tests/support/StoriesWriter.h"
#include "tests/support/TestImages.h"

using namespace korvel_test;
namespace fs = std::filesystem;

namespace {

// Fills a folder tree with generated game files. It prepares three variants of each of six kinds,
// then writes them in rotation until the requested size is reached, and finally adds the small
// files, which are generated one by one. The kinds are addressed by position, so the order of
// their list in main must match the order in which the variants are added. Numbered sub-folders
// keep the files spread out and their names distinct within a kind.
struct Kind {
    const char* folder;
    const char* extension;
    std::vector<Bytes> variants; // a few files cycled through, so that making them stays quick
};

Bytes manhuntDictionary(unsigned seed)
{
    // Consecutive seeds give the three textures different content; the first two carry full mip
    // chains, the last a single level.
    return writeTcdt({makeMh2Texture("wall", 512, 512, Mh2Format::dxt1, fullMipCount(512, 512), seed),
                      makeMh2Texture("blood", 256, 256, Mh2Format::dxt5, fullMipCount(256, 256), seed + 1),
                      makeMh2Texture("hud", 128, 128, Mh2Format::bgra32, 1, seed + 2)});
}

Bytes bullyDxt(unsigned seed)
{
    NifWriter nif;
    nif.addUnrelatedBlocks();
    // The casts keep the low byte of the seed, which is enough for the seeds 1 to 3 that main
    // passes.
    nif.addTexture("textures\\world\\brick_d.dds", nifDxtImage(nifDxt1, 512, 512, 10, static_cast<uint8_t>(seed)));
    nif.addTexture("textures\\world\\brick_n.dds", nifDxtImage(nifDxt5, 512, 512, 10, static_cast<uint8_t>(seed + 1)));
    return nif.bytes();
}

Bytes bullyPalette(unsigned seed)
{
    NifWriter nif;
    std::vector<NifColour> palette(256);
    // The casts wrap modulo 256, so the third channel cycles through the palette: with seed 1,
    // entry 37 gets 260, stored as 4.
    for (unsigned i = 0; i < 256; ++i)
        palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7 + seed), 255};
    unsigned paletteBlock = nif.addPalette(palette);
    // Nine levels are the full chain of a 256-pixel square: 256 >> 8 is 1.
    const unsigned levels = 9;
    Bytes indices;
    for (unsigned level = 0; level < levels; ++level) {
        uint32_t side = 256u >> level;
        Bytes one = makePaletteIndices(side, side, seed + level);
        // Levels are appended largest first, each with its own seed.
        indices.insert(indices.end(), one.begin(), one.end());
    }
    // Makes the length exactly what the image writer's size function gives for these levels; any
    // bytes added here would be zero.
    indices.resize(nifIndexedByteCount(256, 256, levels));
    nif.addTexture("textures\\ped\\jacket_d.dds", nifIndexedImage(indices, 256, 256, levels, paletteBlock));
    return nif.bytes();
}

Bytes storiesTrueColour(unsigned seed)
{
    ChkFile file;
    file.textures = {trueColourTexture("sky", 8, 8, true, seed), trueColourTexture("road", 7, 7, false, seed + 1)};
    return writeChk(file);
}

Bytes storiesPalettised(unsigned seed)
{
    ChkFile file;
    // One texture has 8-bit indices and the other 4-bit, so each file exercises both index widths.
    file.textures = {palettisedTexture("shop", 9, 9, 8, 4, 0xF, seed),
                     palettisedTexture("sign", 8, 7, 4, 3, 0x7, seed + 1)};
    return writeChk(file);
}

// A tiny dictionary of each format in turn, for the small files.
Bytes smallFile(unsigned i)
{
    // The order of these cases must match the list in smallExtension, or files would get the
    // extension of another format. For example, i = 4 gives remainder 1, a Bully file named .nft.
    switch (i % 3) {
    case 0:
        return writeTcdt({makeMh2Texture("icon", 16, 16, Mh2Format::dxt1, 3, i)});
    case 1: {
        NifWriter nif;
        nif.addTexture("textures\\icon_d.dds", nifDxtImage(nifDxt1, 16, 16, 3, static_cast<uint8_t>(i)));
        return nif.bytes();
    }
    default: {
        ChkFile file;
        file.textures = {trueColourTexture("icon", 4, 4, false, i)};
        return writeChk(file);
    }
    }
}

const char* smallExtension(unsigned i)
{
    static const char* const extensions[] = {".tex", ".nft", ".chk"};
    return extensions[i % 3];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: korvel-bench-inputs DIR MEGABYTES SMALL_FILES\n");
        return 2;
    }
    const fs::path root = argv[1];
    // The shift turns megabytes into bytes: 5 becomes 5242880. Text that is not a number parses as
    // 0, and then the main loop writes nothing.
    const uint64_t target = std::strtoull(argv[2], nullptr, 10) << 20;
    const unsigned smallFiles = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
    const unsigned filesPerFolder = 40;

    std::vector<Kind> kinds = {{"manhunt2-plain", ".tex", {}},   {"manhunt2-packed", ".tex", {}},
                               {"bully-dxt", ".nft", {}},        {"bully-palette", ".nft", {}},
                               {"stories-32bit", ".chk", {}},    {"stories-palette", ".chk", {}}};
    // Variants are added by index, in the order of the list above.
    for (unsigned seed = 1; seed <= 3; ++seed) {
        Bytes manhunt = manhuntDictionary(seed);
        kinds[0].variants.push_back(manhunt);
        // Packs the same dictionary that the plain kind holds, so the two folders differ in
        // compression and not in content.
        kinds[1].variants.push_back(compressZ2hm(manhunt, 6));
        kinds[2].variants.push_back(bullyDxt(seed));
        kinds[3].variants.push_back(bullyPalette(seed));
        kinds[4].variants.push_back(storiesTrueColour(seed));
        kinds[5].variants.push_back(storiesPalettised(seed));
    }

    uint64_t written = 0;
    unsigned files = 0;
    std::vector<unsigned> perKind(kinds.size(), 0);
    // The size is checked before each file, so the total can pass the target by at most part of
    // one file. Kinds take turns by file count, not by bytes, so kinds with larger files take up
    // more of the total.
    for (unsigned n = 0; written < target; ++n) {
        size_t k = n % kinds.size();
        Kind& kind = kinds[k];
        // Counts files within one kind, which keeps names unique there and picks folder and
        // variant: index 40 goes to part1 as file40, with variant 40 % 3 = 1.
        unsigned index = perKind[k]++;
        fs::path folder = root / kind.folder / ("part" + std::to_string(index / filesPerFolder));
        fs::create_directories(folder);
        const Bytes& bytes = kind.variants[index % kind.variants.size()];
        writeFile((folder / ("file" + std::to_string(index) + kind.extension)).string(), bytes);
        // Packed files count with their compressed size, as the target is about bytes on disk.
        written += bytes.size();
        ++files;
    }
    // These come on top of the requested megabytes, since the target was already met. They are
    // spread 500 to a folder, so i = 500 starts part1.
    for (unsigned i = 0; i < smallFiles; ++i) {
        fs::path folder = root / "small" / ("part" + std::to_string(i / 500));
        fs::create_directories(folder);
        Bytes bytes = smallFile(i);
        writeFile((folder / ("icon" + std::to_string(i) + smallExtension(i))).string(), bytes);
        written += bytes.size();
        ++files;
    }
    std::printf("%u files, %.1f MB\n", files, double(written) / (1 << 20));
    return 0;
}
