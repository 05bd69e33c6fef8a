// Encoding quality and speed against nvcompress (NVIDIA Texture Tools 2.0,
// Debian's libnvtt-bin), run as a process on the same pictures in the same
// run: mean colour PSNR of DXT1 over opaque pictures, and mean alpha-weighted
// colour PSNR of DXT5 over pictures with and without alpha, each decoded by
// the project's decoder; megapixels per second for both (nvcompress's time
// includes starting it and reading its files, as a modder would run it).
// nvcompress is only the yardstick here; the product never runs it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/RsStream.h"
#include "core/RsString.h"
#include "texture/Decode.h"
#include "texture/Encode.h"
#include "tests/support/Files.h"
#include "tests/support/TestPictures.h"

using namespace korvel_test;

namespace {

struct Set {
    std::vector<RgbaImage> pictures;
    std::vector<std::string> tgaPaths;
    uint64_t pixels = 0;
};

// A 32-bit uncompressed TGA, rows top to bottom.
Bytes tgaOf(const RgbaImage& picture)
{
    Bytes tga(18, 0);
    tga[2] = 2; // uncompressed true colour
    storeLE16(&tga[12], static_cast<uint16_t>(picture.width));
    storeLE16(&tga[14], static_cast<uint16_t>(picture.height));
    tga[16] = 32;
    tga[17] = 0x28; // 8 alpha bits, first row at the top
    for (size_t i = 0; i < picture.pixels.size(); i += 4)
        tga.insert(tga.end(), {picture.pixels[i + 2], picture.pixels[i + 1], picture.pixels[i], picture.pixels[i + 3]});
    return tga;
}

const Set& pictureSet(bool withAlpha)
{
    static TempDir dir;
    auto make = [](bool alpha) {
        Set set;
        std::vector<PictureKind> kinds = {PictureKind::photo, PictureKind::flatArt, PictureKind::gradient};
        if (alpha)
            kinds = allPictureKinds();
        for (PictureKind kind : kinds)
            for (unsigned seed = 1; seed <= 2; ++seed) {
                set.pictures.push_back(makePicture(kind, 256, 256, seed));
                const std::string path =
                    dir.file(std::string(pictureKindName(kind)) + std::to_string(seed) + (alpha ? "a" : "") + ".tga");
                writeFile(path, tgaOf(set.pictures.back()));
                set.tgaPaths.push_back(path);
                set.pixels += 256 * 256;
            }
        return set;
    };
    static const Set opaque = make(false), alpha = make(true);
    return withAlpha ? alpha : opaque;
}

// Colour PSNR with each pixel's error weighted by its alpha: the colour of
// a transparent pixel is not seen. For opaque pictures, plain colour PSNR.
double colourPsnr(const RgbaImage& picture, const RgbaImage& decoded)
{
    double error = 0, weight = 0;
    for (size_t i = 0; i < picture.pixels.size(); i += 4) {
        const double w = picture.pixels[i + 3] / 255.0;
        for (int c = 0; c < 3; ++c) {
            const double d = double(picture.pixels[i + c]) - decoded.pixels[i + c];
            error += w * d * d;
        }
        weight += 3 * w;
    }
    return error == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * weight / error);
}

// Level 0 of a DDS file nvcompress wrote.
RgbaImage decodeDds(const Bytes& dds)
{
    if (dds.size() < 128 || loadLE32(dds.data()) != 0x20534444u)
        throw RsString("nvcompress wrote no DDS file");
    const unsigned height = loadLE32(&dds[12]), width = loadLE32(&dds[16]);
    const std::optional<PixelFormat> format = pixelFormatFromDdsFourCC(&dds[84]);
    if (!format)
        throw RsString("nvcompress wrote a DDS file of another format");
    return decodePixels(*format, width, height, dds.data() + 128, static_cast<unsigned>(dds.size() - 128),
                        "nvcompress output");
}

void report(benchmark::State& state, const Set& set, double psnrSum, double seconds)
{
    state.counters["PSNR_dB"] = psnrSum / set.pictures.size();
    state.counters["Mpixel/s"] = set.pixels / 1e6 / seconds;
}

void korvel(benchmark::State& state, PixelFormat format)
{
    const Set& set = pictureSet(format != PixelFormat::dxt1);
    double psnrSum = 0, seconds = 0;
    for (auto _ : state) {
        psnrSum = 0;
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::vector<uint8_t>> stored;
        for (const RgbaImage& picture : set.pictures)
            stored.push_back(encodeLevel(picture, format));
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (size_t i = 0; i < stored.size(); ++i) {
            const RgbaImage& picture = set.pictures[i];
            psnrSum += colourPsnr(picture, decodePixels(format, picture.width, picture.height, stored[i].data(),
                                                        static_cast<unsigned>(stored[i].size()), "bench"));
        }
    }
    report(state, set, psnrSum, seconds);
}

void nvcompress(benchmark::State& state, PixelFormat format)
{
    const Set& set = pictureSet(format != PixelFormat::dxt1);
    // -alpha: nvcompress's own setting for pictures whose alpha is
    // transparency, so that it too may weight colour by alpha.
    const std::string options = format == PixelFormat::dxt1 ? "-bc1" : "-bc3 -alpha";
    double psnrSum = 0, seconds = 0;
    for (auto _ : state) {
        psnrSum = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& path : set.tgaPaths) {
            const std::string command =
                "nvcompress -nocuda -nomips " + options + " '" + path + "' '" + path + ".dds' >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0) {
                state.SkipWithError("nvcompress failed (install libnvtt-bin)");
                return;
            }
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (size_t i = 0; i < set.pictures.size(); ++i)
            psnrSum += colourPsnr(set.pictures[i], decodeDds(readFile(set.tgaPaths[i] + ".dds")));
    }
    report(state, set, psnrSum, seconds);
}

} // namespace

BENCHMARK_CAPTURE(korvel, dxt1, PixelFormat::dxt1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(nvcompress, dxt1, PixelFormat::dxt1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(korvel, dxt5, PixelFormat::dxt5)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(nvcompress, dxt5, PixelFormat::dxt5)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
