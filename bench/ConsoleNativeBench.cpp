// How fast PS2 and Xbox texture natives become RGBA: each native of a
// writer-made 512 x 512 texture with its full chain is read (unswizzled,
// its palette expanded) and every level decoded by texture/Decode, in pixels
// per second; beside it, in the same run, the DXT1 decode of a level of the
// same size, which is what reading a PC TXD costs today.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/BufferStream.h"
#include "rw/native/Ps2Native.h"
#include "rw/native/XboxNative.h"
#include "tests/support/Ps2TxdWriter.h"
#include "tests/support/XboxTxdWriter.h"
#include "texture/Decode.h"

using namespace korvel_test;

namespace {

constexpr unsigned side = 512;

// Pixels of a chain from side x side down to 1 x 1.
int64_t chainPixels()
{
    int64_t total = 0;
    for (unsigned s = side; s >= 1; s /= 2)
        total += int64_t(s) * s;
    return total;
}

unsigned chainLevels()
{
    unsigned n = 0;
    for (unsigned s = side; s >= 1; s /= 2)
        ++n;
    return n;
}

template <class Read>
void readAndDecode(benchmark::State& state, const Bytes& chunk, Read read)
{
    int64_t pixels = 0;
    try {
        BufferStream in(static_cast<unsigned>(chunk.size()), chunk.data());
        in.moveTo(12);
        NativeRead native;
        read(in, static_cast<unsigned>(chunk.size()), getU32(chunk, 8), native);
    } catch (const RsString& failure) {
        state.SkipWithError(failure.c_str());
        return;
    }
    for (auto _ : state) {
        BufferStream in(static_cast<unsigned>(chunk.size()), chunk.data());
        in.moveTo(12);
        NativeRead native;
        read(in, static_cast<unsigned>(chunk.size()), getU32(chunk, 8), native);
        for (size_t i = 0; i < native.levels.size(); ++i) {
            const unsigned w = levelSide(native.width, static_cast<unsigned>(i));
            const unsigned h = levelSide(native.height, static_cast<unsigned>(i));
            RgbaImage image = decodePixels(native.format, w, h, native.levels[i].data(),
                                           static_cast<unsigned>(native.levels[i].size()), "bench", static_cast<unsigned>(i));
            benchmark::DoNotOptimize(image.pixels.data());
            pixels += int64_t(w) * h;
        }
    }
    state.SetItemsProcessed(pixels);
}

// `format`: the raster format (0x4504 PAL4, 0x2504 PAL8, 0x0504 C8888).
void BM_Ps2Native(benchmark::State& state, uint32_t format)
{
    const unsigned depth = format == 0x4504 ? 4 : format == 0x2504 ? 8 : 32;
    // GS chains stop at 7 levels (512 down to 8).
    const Bytes chunk = ps2NativeChunk(ps2NoiseTexture(side, side, depth, format, 7, 1));
    readAndDecode(state, chunk, readPs2Native);
}
BENCHMARK_CAPTURE(BM_Ps2Native, pal4, 0x4504u)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ps2Native, pal8, 0x2504u)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ps2Native, c8888, 0x0504u)->Unit(benchmark::kMillisecond);

// `arg`: the raster format (0x0500 C8888, 0x0200 C565, 0x2500 PAL8), or 1
// for DXT1.
void BM_XboxNative(benchmark::State& state, uint32_t arg)
{
    const bool dxt = arg == 1;
    const uint32_t format = dxt ? 0x0200 : arg;
    const unsigned depth = dxt || format == 0x0200 ? 16 : format == 0x2500 ? 8 : 32;
    const Bytes chunk = xboxNativeChunk(xboxNoiseTexture(side, side, depth, format, dxt ? 0x0C : 0, chainLevels(), 2));
    readAndDecode(state, chunk, readXboxNative);
}
BENCHMARK_CAPTURE(BM_XboxNative, c8888, 0x0500u)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_XboxNative, r5g6b5, 0x0200u)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_XboxNative, pal8, 0x2500u)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_XboxNative, dxt1, 1u)->Unit(benchmark::kMillisecond);

// The reference: DXT1 levels of the same chain decoded, as PC TXDs are.
void BM_Dxt1DecodeReference(benchmark::State& state)
{
    std::vector<Bytes> levels;
    for (unsigned s = side; s >= 1; s /= 2) {
        Bytes level(size_t((s + 3) / 4) * ((s + 3) / 4) * 8);
        for (size_t k = 0; k < level.size(); ++k)
            level[k] = static_cast<uint8_t>(k * 2654435761u >> 13);
        levels.push_back(level);
    }
    for (auto _ : state) {
        unsigned s = side;
        for (const Bytes& level : levels) {
            RgbaImage image = decodePixels(PixelFormat::dxt1, s, s, level.data(), static_cast<unsigned>(level.size()),
                                           "bench");
            benchmark::DoNotOptimize(image.pixels.data());
            s /= 2;
        }
    }
    state.SetItemsProcessed(state.iterations() * chainPixels());
}
BENCHMARK(BM_Dxt1DecodeReference)->Unit(benchmark::kMillisecond);

} // namespace
