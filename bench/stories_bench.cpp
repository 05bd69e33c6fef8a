// Throughput of the Stories hot loops: palette expansion, the 32-bit and
// 8-bit unswizzles and the whole reader (PS2 and PSP files), in bytes of
// 32-bit output (or of unswizzled output) per second. A plain memcpy of the
// same output is the reference: no loop that writes these bytes can beat it.
// PSP untiling is timed with the other console orders (console_bench.cpp).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/BufferStream.h"
#include "formats/stories/Tex.h"
#include "texture/ConsoleLayout.h"
#include "tests/support/StoriesWriter.h"

using namespace korvel_test;

namespace {

constexpr unsigned side = 512; // a large Stories texture

void BM_CopyReference(benchmark::State& state)
{
    size_t bytes = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> source(bytes, 7), target(bytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_CopyReference)->Arg(side * side)->Arg(side * side * 4);

// Arg: 8 or 4 bits per index.
void BM_ExpandIndexed(benchmark::State& state)
{
    bool packed = state.range(0) == 4;
    IndexRaster indices(side * side);
    indices.packed4 = packed ? 1 : 0;
    for (unsigned i = 0; i < indices.count; ++i)
        indices.data[i] = static_cast<unsigned char>((i * 2654435761u >> 13) & (packed ? 15 : 255));
    PixelRaster palette(indices.paletteSize());
    for (unsigned i = 0; i < palette.count; ++i)
        palette.data[i] = RsPixel{static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), static_cast<uint8_t>(i * 7), 255};
    TexRasterStream raster;
    for (auto _ : state) {
        raster.expandIndexed(indices, palette);
        benchmark::DoNotOptimize(raster.data);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * indices.count * 4);
}
BENCHMARK(BM_ExpandIndexed)->Arg(8)->Arg(4);

void BM_Unswizzle32(benchmark::State& state)
{
    std::vector<uint32_t> rows(side * side);
    for (unsigned i = 0; i < rows.size(); ++i)
        rows[i] = i * 2654435761u;
    std::vector<uint32_t> stored = swizzle32(rows, side, side);
    PixelRaster raster(side * side);
    for (auto _ : state) {
        std::memcpy(raster.data, stored.data(), stored.size() * 4);
        unswizzle32(raster, side, side);
        benchmark::DoNotOptimize(raster.data);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * side * side * 4);
}
BENCHMARK(BM_Unswizzle32);

void BM_Unswizzle8(benchmark::State& state)
{
    std::vector<uint8_t> rows(side * side);
    for (unsigned i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<uint8_t>(i * 2654435761u >> 11);
    std::vector<uint8_t> stored = swizzle8(rows, side, side), out(rows.size());
    for (auto _ : state) {
        unswizzle8(out.data(), stored.data(), side, side);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * side * side);
}
BENCHMARK(BM_Unswizzle8);

// The whole reader on a file in memory: one swizzled 8-bit texture with all
// its levels, one swizzled 4-bit and one swizzled 32-bit.
void BM_StoriesLoad(benchmark::State& state)
{
    ChkFile file;
    file.textures.push_back(palettisedTexture("indexed8", 9, 9, 8, 9, 0xFF, 1));
    file.textures.push_back(palettisedTexture("indexed4", 9, 9, 4, 9, 0xFF, 2));
    file.textures.push_back(trueColourTexture("colour", 9, 9, true, 3));
    Bytes bytes = writeChk(file);
    int64_t output = 0;
    for (const ChkTexture& t : file.textures)
        output += static_cast<int64_t>(chkExpectedPixels(t).size());
    for (auto _ : state) {
        BufferStream in(static_cast<unsigned>(bytes.size()), bytes.data());
        Tex tex;
        tex.load(in);
        benchmark::DoNotOptimize(tex.data);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * output);
}
BENCHMARK(BM_StoriesLoad);

// The whole reader on a PSP file in memory: 8- and 4-bit textures with all
// their levels and a 32-bit one, tiled.
void BM_StoriesLoadPsp(benchmark::State& state)
{
    ChkFile file;
    file.record = ChkRecord::psp;
    file.textures.push_back(palettisedTexture("indexed8", 9, 9, 8, 9, 0, 1, ChkRecord::psp));
    file.textures.push_back(palettisedTexture("indexed4", 9, 9, 4, 9, 0, 2, ChkRecord::psp));
    file.textures.push_back(trueColourTexture("colour", 9, 9, false, 3, false, 1, ChkRecord::psp));
    Bytes bytes = writeChk(file);
    int64_t output = 0;
    for (const ChkTexture& t : file.textures)
        output += static_cast<int64_t>(chkExpectedPixels(t, ChkRecord::psp).size());
    for (auto _ : state) {
        BufferStream in(static_cast<unsigned>(bytes.size()), bytes.data());
        Tex tex;
        tex.load(in);
        benchmark::DoNotOptimize(tex.data);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * output);
}
BENCHMARK(BM_StoriesLoadPsp);

} // namespace
