// Encoding quality and single-thread speed of DXT1 and DXT5, against
// libsquish's iterative cluster fit in the same run, and against the encoder
// as it was before its own colour fit (bench/EncodeBefore), on the same
// pictures: game-like textures (stone, interface art, gradients, opaque) and
// photograph-like pictures for DXT1 and DXT5, and cut-outs and smoke for
// DXT5's alpha. Each
// level is decoded by the project's decoder; the figures are mean RGB PSNR
// (DXT5: weighted by alpha, and the alpha's own PSNR) and megapixels per
// second on one thread (the fastest of three passes).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include <squish.h>

#include "bench/EncodeBefore.h"
#include "texture/Decode.h"
#include "texture/Encode.h"
#include "texture/MipChain.h"
#include "tests/support/TestPictures.h"

using namespace korvel_test;

namespace {

enum class Pictures { game, photographs, withAlpha };
enum class Encoder { korvel, before, libsquish };

struct Set {
    std::vector<RgbaImage> pictures;
    uint64_t pixels = 0;
};

const Set& pictureSet(Pictures which)
{
    auto make = [](Pictures kind) {
        Set set;
        for (unsigned seed = 1; seed <= 2; ++seed) {
            if (kind == Pictures::photographs) {
                set.pictures.push_back(makePhotograph(256, 256, seed));
                set.pictures.push_back(makePhotograph(256, 256, seed + 10));
                continue;
            }
            std::vector<PictureKind> kinds = {PictureKind::photo, PictureKind::flatArt, PictureKind::gradient};
            if (kind == Pictures::withAlpha)
                kinds = {PictureKind::fence, PictureKind::smoke, PictureKind::fence, PictureKind::smoke};
            for (size_t i = 0; i < kinds.size(); ++i)
                set.pictures.push_back(makePicture(kinds[i], 256, 256, seed + 10 * unsigned(i)));
        }
        for (const RgbaImage& picture : set.pictures)
            set.pixels += uint64_t(picture.width) * picture.height;
        return set;
    };
    static const Set game = make(Pictures::game), photographs = make(Pictures::photographs),
                     withAlpha = make(Pictures::withAlpha);
    return which == Pictures::game ? game : which == Pictures::photographs ? photographs : withAlpha;
}

// PSNR of the colour, each pixel's error weighted by its alpha (the colour
// of a transparent pixel is not seen; for opaque pictures, plain RGB PSNR);
// the alpha's squared error is added to `alphaError`.
double colourPsnr(const RgbaImage& picture, const RgbaImage& decoded, double& alphaError)
{
    double error = 0, weight = 0;
    for (size_t i = 0; i < picture.pixels.size(); i += 4) {
        const double w = picture.pixels[i + 3] / 255.0;
        for (int c = 0; c < 3; ++c) {
            const double d = double(picture.pixels[i + c]) - decoded.pixels[i + c];
            error += w * d * d;
        }
        weight += 3 * w;
        const double d = double(picture.pixels[i + 3]) - decoded.pixels[i + 3];
        alphaError += d * d;
    }
    return error == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * weight / error);
}

// libsquish's fit alone, block by block (the pictures' sides are multiples
// of 4).
std::vector<uint8_t> libsquishLevel(const RgbaImage& picture, PixelFormat format)
{
    const int flags = (format == PixelFormat::dxt1 ? squish::kDxt1 : squish::kDxt5 | squish::kWeightColourByAlpha) |
                      squish::kColourIterativeClusterFit;
    const unsigned across = picture.width / 4, down = picture.height / 4;
    std::vector<uint8_t> stored(size_t(across) * down * blockBytes(format));
    uint8_t rgba[64];
    for (unsigned by = 0; by < down; ++by)
        for (unsigned bx = 0; bx < across; ++bx) {
            for (unsigned y = 0; y < 4; ++y)
                std::copy_n(&picture.pixels[((size_t(by) * 4 + y) * picture.width + bx * 4) * 4], 16, rgba + y * 16);
            squish::Compress(rgba, &stored[(size_t(by) * across + bx) * blockBytes(format)], flags);
        }
    return stored;
}

void encode(benchmark::State& state, Encoder encoder, PixelFormat format, Pictures pictures)
{
    const Set& set = pictureSet(pictures);
    double colourSum = 0, alphaError = 0, seconds = 0;
    for (auto _ : state) {
        std::vector<std::vector<uint8_t>> stored;
        seconds = 1e9;
        for (int pass = 0; pass < 3; ++pass) {
            stored.clear();
            const auto start = std::chrono::steady_clock::now();
            for (const RgbaImage& picture : set.pictures)
                stored.push_back(encoder == Encoder::korvel   ? encodeLevel(picture, format, 1)
                                 : encoder == Encoder::before ? encodeLevelBefore(picture, format)
                                                              : libsquishLevel(picture, format));
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            seconds = std::min(seconds, took.count());
        }
        colourSum = alphaError = 0;
        for (size_t i = 0; i < stored.size(); ++i) {
            const RgbaImage& picture = set.pictures[i];
            colourSum += colourPsnr(picture,
                                    decodePixels(format, picture.width, picture.height, stored[i].data(),
                                                 static_cast<unsigned>(stored[i].size()), "bench"),
                                    alphaError);
        }
    }
    state.counters["PSNR_dB"] = colourSum / set.pictures.size();
    // Alpha over the whole set (much of it is exact); none for opaque sets.
    if (format != PixelFormat::dxt1 && alphaError > 0)
        state.counters["alphaPSNR_dB"] = 10 * std::log10(255.0 * 255.0 * set.pixels / alphaError);
    state.counters["Mpixel/s"] = set.pixels / 1e6 / seconds;
}

// A full level chain of a 1024 x 1024 fence (cut-out, so coverage is kept
// on every level), on one thread against every core.
void mipChain(benchmark::State& state)
{
    static const RgbaImage fence = makePicture(PictureKind::fence, 1024, 1024, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(buildMipChain(fence, fullChainLength(1024, 1024), false,
                                               static_cast<unsigned>(state.range(0))));
    state.counters["Mpixel"] =
        benchmark::Counter(1024.0 * 1024 / 1e6 * state.iterations(), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(mipChain)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

#define KORVEL_ENCODE_BENCH(name, format, pictures)                                                                \
    BENCHMARK_CAPTURE(encode, korvel_##name, Encoder::korvel, format, pictures)                                    \
        ->Unit(benchmark::kMillisecond)                                                                            \
        ->Iterations(1);                                                                                           \
    BENCHMARK_CAPTURE(encode, before_##name, Encoder::before, format, pictures)                                    \
        ->Unit(benchmark::kMillisecond)                                                                            \
        ->Iterations(1);                                                                                           \
    BENCHMARK_CAPTURE(encode, libsquish_##name, Encoder::libsquish, format, pictures)                              \
        ->Unit(benchmark::kMillisecond)                                                                            \
        ->Iterations(1)

// One run each (of three timed passes): its PSNR does not vary.
KORVEL_ENCODE_BENCH(dxt1_game, PixelFormat::dxt1, Pictures::game);
KORVEL_ENCODE_BENCH(dxt1_photographs, PixelFormat::dxt1, Pictures::photographs);
KORVEL_ENCODE_BENCH(dxt5_alpha, PixelFormat::dxt5, Pictures::withAlpha);
KORVEL_ENCODE_BENCH(dxt5_photographs, PixelFormat::dxt5, Pictures::photographs);
