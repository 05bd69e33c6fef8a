// Loading Bully texture files from memory: a palette texture (index
// expansion into 32-bit pixels) and a DXT5 texture (block copy), each beside
// a plain copy of its output bytes as the floor to compare with.
#include <benchmark/benchmark.h>

#include <cstring>

#include "formats/bully/Nft.h"
#include "tests/support/NifWriter.h"

using namespace korvel_test;

namespace {

// Builds one-texture files in memory once, then times repeated loads of them against a memcpy of
// equal output size. The loaders and the copies report bytes processed from the same size
// expressions, so their rates compare directly. File building and size calculations stay outside
// the timed loops.
Bytes paletteFile(uint32_t size)
{
    NifWriter nif;
    std::vector<NifColour> colours;
    for (int i = 0; i < 256; ++i)
        colours.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), static_cast<uint8_t>(i * 7), 255});
    unsigned palette = nif.addPalette(colours);
    Bytes indices(nifIndexedByteCount(size, size, 11));
    // Multiplying scatters the indices over the palette and the cast keeps bits 24 to 31 of the
    // product: i = 1 gives 158, i = 2 gives 60.
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
    nif.addTexture("textures\\Sign_d.tga", nifIndexedImage(indices, size, size, 11, palette));
    return nif.bytes();
}

Bytes dxtFile(uint32_t size)
{
    NifWriter nif;
    nif.addTexture("textures\\Wall_d.dds", nifDxtImage(nifDxt5, size, size, 11));
    return nif.bytes();
}

void loadFile(benchmark::State& state, const Bytes& file, uint64_t outputBytes)
{
    for (auto _ : state) {
        // A new stream and a new Nft each time make every iteration parse from the first byte;
        // their construction and destruction are part of the measured time.
        BufferStream in(static_cast<unsigned>(file.size()), file.data());
        Nft nft;
        nft.load(in, true);
        benchmark::DoNotOptimize(nft.data[0].raster.bytes());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * outputBytes));
}

void copyBytes(benchmark::State& state, uint64_t outputBytes)
{
    Bytes source(outputBytes, 1), target(outputBytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), outputBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * outputBytes));
}

void BM_NftLoadPalette1024(benchmark::State& state)
{
    // Static because the library may call this function several times while choosing an iteration
    // count; the file is built on the first call.
    static const Bytes file = paletteFile(1024);
    // Each one-byte index becomes a four-byte pixel, hence the factor 4; 11 levels take 1024 down
    // to 1.
    loadFile(state, file, 4ull * nifIndexedByteCount(1024, 1024, 11));
}
void BM_CopyPaletteOutput1024(benchmark::State& state) { copyBytes(state, 4ull * nifIndexedByteCount(1024, 1024, 11)); }

void BM_NftLoadDxt5_1024(benchmark::State& state)
{
    static const Bytes file = dxtFile(1024);
    // Blocks are copied without expansion, so the output size is that of the stored pixels.
    loadFile(state, file, nifDxtImage(nifDxt5, 1024, 1024, 11).pixels.size());
}
void BM_CopyDxt5Output1024(benchmark::State& state)
{
    copyBytes(state, nifDxtImage(nifDxt5, 1024, 1024, 11).pixels.size());
}

} // namespace

BENCHMARK(BM_NftLoadPalette1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyPaletteOutput1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NftLoadDxt5_1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyDxt5Output1024)->Unit(benchmark::kMicrosecond);
