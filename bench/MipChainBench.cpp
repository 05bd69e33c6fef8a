// Full level chains on one thread: buildMipChain against the chain as it was
// built before (bench/MipChainBefore, every level resized by the 8-bit sRGB
// resizer from level 0), on a picture of every test kind. Besides the speed
// of each, the new run counts the level bytes that differ from the
// reference's and gives the lowest PSNR of any level against it (99 dB when
// every level is identical). The large photo is past the size up to which
// level 0 is turned into floats, so both resize from the 8-bit pixels: it
// shows that path gives the same bytes and takes the time it took.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bench/MipChainBefore.h"
#include "texture/MipChain.h"
#include "tests/support/TestPictures.h"

using namespace korvel_test;

namespace {

constexpr unsigned side = 1024;

const RgbaImage& picture(PictureKind kind)
{
    static std::vector<RgbaImage> pictures = [] {
        std::vector<RgbaImage> made;
        for (PictureKind k : allPictureKinds())
            made.push_back(makePicture(k, side, side, 1));
        return made;
    }();
    const auto& kinds = allPictureKinds();
    return pictures[std::find(kinds.begin(), kinds.end(), kind) - kinds.begin()];
}

const RgbaImage& largePhoto()
{
    static const RgbaImage photo = makePicture(PictureKind::photo, 2304, 2048, 1);
    return photo;
}

void mipChainBefore(benchmark::State& state, const RgbaImage& level0)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(buildMipChainBefore(level0, fullChainLength(level0.width, level0.height), false, 1));
    state.counters["Mpixel/s"] = benchmark::Counter(double(level0.width) * level0.height / 1e6 * state.iterations(),
                                                    benchmark::Counter::kIsRate);
}

void mipChain(benchmark::State& state, const RgbaImage& level0)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(buildMipChain(level0, fullChainLength(level0.width, level0.height), false, 1));
    state.counters["Mpixel/s"] = benchmark::Counter(double(level0.width) * level0.height / 1e6 * state.iterations(),
                                                    benchmark::Counter::kIsRate);

    const std::vector<RgbaImage> now = buildMipChain(level0, fullChainLength(level0.width, level0.height), false, 1);
    const std::vector<RgbaImage> before = buildMipChainBefore(level0, fullChainLength(level0.width, level0.height), false, 1);
    uint64_t differing = 0;
    double lowestPsnr = 99;
    for (size_t i = 0; i < now.size(); ++i) {
        double squares = 0;
        for (size_t b = 0; b < now[i].pixels.size(); ++b) {
            const int d = int(now[i].pixels[b]) - int(before[i].pixels[b]);
            differing += d != 0;
            squares += double(d) * d;
        }
        if (squares > 0)
            lowestPsnr =
                std::min(lowestPsnr, 10 * std::log10(255.0 * 255.0 * now[i].pixels.size() / squares));
    }
    state.counters["differingBytes"] = double(differing);
    state.counters["lowestPSNR_dB"] = lowestPsnr;
}

} // namespace

#define KORVEL_MIP_BENCH(kind)                                                                                     \
    BENCHMARK_CAPTURE(mipChainBefore, kind, picture(PictureKind::kind))->Unit(benchmark::kMillisecond);            \
    BENCHMARK_CAPTURE(mipChain, kind, picture(PictureKind::kind))->Unit(benchmark::kMillisecond)

KORVEL_MIP_BENCH(photo);
KORVEL_MIP_BENCH(flatArt);
KORVEL_MIP_BENCH(fence);
KORVEL_MIP_BENCH(gradient);
KORVEL_MIP_BENCH(smoke);
BENCHMARK_CAPTURE(mipChainBefore, largePhoto, largePhoto())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mipChain, largePhoto, largePhoto())->Unit(benchmark::kMillisecond);
