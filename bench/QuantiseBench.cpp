// Palette quality and speed of the console writers' quantiser against
// pngquant (Debian's pngquant, run as a process on PNG files of the same
// pictures in the same run): mean PSNR of 8-bit (256 colours) and 4-bit (16
// colours) pictures, colour error weighted by alpha (the colour of a clear
// pixel is not seen) and alpha error in full. Megapixels per second for
// Korvel's quantising plus laying a level out as a PS2 8-bit swizzled raster
// with its CLUT; pngquant's time includes starting it and its files, as a
// modder would run it. pngquant is only the yardstick; the product never
// runs it.
#include <benchmark/benchmark.h>

#include <libimagequant.h>
#include <png.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/RsString.h"
#include "platform/Cores.h"
#include "tests/support/Files.h"
#include "tests/support/TestPictures.h"
#include "texture/ConsoleLayout.h"
#include "texture/Palette.h"
#include "texture/PngImage.h"

using namespace korvel_test;

namespace {

// One value for both sides of each picture, and also for the raster korvel() lays out, so the
// pictures and that raster must stay the same size.
constexpr unsigned side = 256;

// The pictures and their PNG files run in parallel: pngPaths[i] holds pictures[i]. pixels totals
// the whole set once, the amount one pass of a benchmark loop handles.
struct Set {
    std::vector<RgbaImage> pictures;
    std::vector<std::string> pngPaths;
    uint64_t pixels = 0;
};

const Set& pictureSet()
{
    // Declared before the set because its initialiser asks for file names here, and static because
    // later benchmarks still read the paths and write beside them.
    static TempDir dir;
    // Built on the first call only, so every benchmark gets the same pictures. Each calls
    // pictureSet() ahead of its loop, which keeps this work out of the measured seconds.
    static const Set set = [] {
        Set s;
        for (PictureKind kind : allPictureKinds())
            for (unsigned seed = 1; seed <= 2; ++seed) {
                s.pictures.push_back(makePicture(kind, side, side, seed));
                s.pngPaths.push_back(dir.file(std::string(pictureKindName(kind)) + std::to_string(seed) + ".png"));
                writePng(s.pngPaths.back(), s.pictures.back());
                s.pixels += uint64_t(side) * side;
            }
        return s;
    }();
    return set;
}

// The error is averaged over all bytes, four a pixel, against a peak of 255. With every byte of an
// opaque picture off by 1, error equals the byte count and the result is 10 * log10(65025), about
// 48.1 dB. quantised must hold as many bytes as the picture.
double psnr(const RgbaImage& picture, const uint8_t* quantised)
{
    double error = 0;
    for (size_t i = 0; i < picture.pixels.size(); i += 4) {
        // The weight comes from the original's alpha, not the quantised one: alpha 51 counts a
        // colour error at 0.2, alpha 0 not at all.
        const double weight = picture.pixels[i + 3] / 255.0;
        for (int c = 0; c < 4; ++c) {
            const double d = double(picture.pixels[i + c]) - quantised[i + c];
            error += (c == 3 ? 1.0 : weight) * d * d;
        }
    }
    // An exact match would divide by zero; 99 stands in and keeps the mean finite.
    return error == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * picture.pixels.size() / error);
}

std::vector<uint8_t> readPngRgba(const std::string& path)
{
    png_image image;
    // libpng's simplified reader needs a zeroed structure with its version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw RsString("pngquant wrote no readable PNG file");
    // Set between the two read calls: it makes libpng expand the palette to four bytes a pixel,
    // and PNG_IMAGE_SIZE below depends on it.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
        throw RsString("pngquant wrote no readable PNG file");
    return rgba;
}

// psnrSum and seconds must cover exactly one pass over the set, since set.pixels does; the callers
// therefore restart them in each iteration.
void report(benchmark::State& state, const Set& set, double psnrSum, double seconds)
{
    state.counters["PSNR_dB"] = psnrSum / set.pictures.size();
    state.counters["Mpixel/s"] = set.pixels / 1e6 / seconds;
}

void korvel(benchmark::State& state, unsigned colours)
{
    const Set& set = pictureSet();
    ConsoleRaster raster;
    raster.depth = colours == 256 ? 8 : 4;
    raster.width = raster.height = side;
    raster.swizzleBits = 1;
    raster.clutOrder = true;
    raster.halfScaleAlpha = true;
    double psnrSum = 0, seconds = 0;
    for (auto _ : state) {
        psnrSum = 0;
        // Results are kept until the clock has stopped, so turning indices back into colours for
        // the PSNR is not timed.
        std::vector<PalettedLevels> quantised;
        const auto start = std::chrono::steady_clock::now();
        for (const RgbaImage& picture : set.pictures) {
            quantised.push_back(quantiseLevels({picture}, colours));
            benchmark::DoNotOptimize(storeConsoleLevels(raster, quantised.back().indices));
            benchmark::DoNotOptimize(storeConsolePalette(raster, quantised.back().palette));
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (size_t i = 0; i < set.pictures.size(); ++i) {
            std::vector<uint8_t> rgba;
            // One index a byte even with 16 colours; index 3 takes palette bytes 12 to 15.
            for (uint8_t index : quantised[i].indices[0])
                rgba.insert(rgba.end(), &quantised[i].palette[4 * size_t(index)],
                            &quantised[i].palette[4 * size_t(index)] + 4);
            psnrSum += psnr(set.pictures[i], rgba.data());
        }
    }
    report(state, set, psnrSum, seconds);
}

void pngquant(benchmark::State& state, unsigned colours)
{
    const Set& set = pictureSet();
    double psnrSum = 0, seconds = 0;
    for (auto _ : state) {
        psnrSum = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& path : set.pngPaths) {
            // --force is needed because the 256 and 16 colour runs write the same .q.png names.
            // The quotes keep a path with spaces in one piece.
            const std::string command = "pngquant --force --output '" + path + ".q.png' " + std::to_string(colours) +
                                        " '" + path + "' >/dev/null 2>&1";
            // The command's own messages are discarded, so a missing program and a failed run both
            // show up only as a nonzero status.
            if (std::system(command.c_str()) != 0) {
                state.SkipWithError("pngquant failed (install pngquant)");
                return;
            }
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (size_t i = 0; i < set.pictures.size(); ++i)
            psnrSum += psnr(set.pictures[i], readPngRgba(set.pngPaths[i] + ".q.png").data());
    }
    report(state, set, psnrSum, seconds);
}

// libimagequant's speed settings (1 slowest .. 10 fastest) on the same
// pictures, called directly as texture/Palette does (no dithering, one
// thread), to choose the setting: PSNR against megapixels a second of
// processor time.
void liqSpeed(benchmark::State& state, unsigned colours)
{
    const Set& set = pictureSet();
    const int speed = static_cast<int>(state.range(0));
    // Comes before the first libimagequant call, to hold the work to one thread as the timing
    // assumes.
    platform::keepLibrariesOnThisThread();
    double psnrSum = 0, seconds = 0;
    for (auto _ : state) {
        psnrSum = 0;
        seconds = 0;
        for (const RgbaImage& picture : set.pictures) {
            // Processor time, started and stopped per picture and summed, so that the PSNR work
            // between pictures stays out.
            const std::clock_t start = std::clock();
            liq_attr* attr = liq_attr_create();
            liq_set_max_colors(attr, static_cast<int>(colours));
            liq_set_speed(attr, speed);
            // The image refers to the picture's pixels rather than copying them, so they must
            // outlive it. The final 0 selects the default gamma.
            liq_image* image = liq_image_create_rgba(attr, picture.pixels.data(), static_cast<int>(picture.width),
                                                     static_cast<int>(picture.height), 0);
            liq_result* result = nullptr;
            std::vector<uint8_t> indices(size_t(picture.width) * picture.height);
            if (liq_image_quantize(image, attr, &result) != LIQ_OK) {
                state.SkipWithError("libimagequant failed");
                return;
            }
            // Must precede the remapping, which is the step that would dither.
            liq_set_dithering_level(result, 0);
            liq_write_remapped_image(result, image, indices.data(), indices.size());
            // Fetched after remapping, which may still adjust the palette. It belongs to result,
            // so the colours are read before liq_result_destroy.
            const liq_palette* palette = liq_get_palette(result);
            seconds += double(std::clock() - start) / CLOCKS_PER_SEC;
            std::vector<uint8_t> rgba;
            for (uint8_t index : indices) {
                const liq_color& c = palette->entries[index];
                rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
            }
            psnrSum += psnr(picture, rgba.data());
            liq_result_destroy(result);
            liq_image_destroy(image);
            liq_attr_destroy(attr);
        }
    }
    report(state, set, psnrSum, seconds);
}

} // namespace

// The range supplies the speed setting, giving ten runs for each palette size. One iteration is
// enough for a figure, as it already covers the whole set.
BENCHMARK_CAPTURE(liqSpeed, palette256, 256u)->DenseRange(1, 10)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(liqSpeed, palette16, 16u)->DenseRange(1, 10)->Unit(benchmark::kMillisecond)->Iterations(1);
// Wall time here and for pngquant, whose work happens in a child process that this process's
// processor time would miss.
BENCHMARK_CAPTURE(korvel, palette256, 256u)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(pngquant, palette256, 256u)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(korvel, palette16, 16u)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(pngquant, palette16, 16u)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
