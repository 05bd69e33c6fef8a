// Decoding speed of the deflate decoder against zlib's uncompress on the same
// zlib streams (level 9), in bytes of output per second, for three kinds of
// texture data: a Manhunt 2 dictionary of DXT textures, 8-bit palette indices
// and 32-bit pixels. For each kind zlib runs first; BM_Inflate then reports
// its speed as a multiple of zlib's in the counter vs_zlib.
#include <benchmark/benchmark.h>

#include <ctime>
#include <map>
#include <stdexcept>
#include <string>

#include "inflate/Inflator.h"
#include "tests/support/Mh2Writer.h"
#include "tests/support/TestImages.h"
#include "tests/support/ZlibReference.h"

using namespace korvel_test;

namespace {

struct Sample {
    Bytes data;
    Bytes stream;
};

Bytes dxtDictionary()
{
    // 5.3 MB: DXT5 and DXT1 textures with full mip chains, square and not.
    std::vector<Mh2TextureSource> textures;
    textures.push_back(makeMh2Texture("wall_d", 1024, 1024, Mh2Format::dxt5, fullMipCount(1024, 1024), 1));
    textures.push_back(makeMh2Texture("floor_d", 1024, 1024, Mh2Format::dxt1, fullMipCount(1024, 1024), 2));
    textures.push_back(makeMh2Texture("sign_d", 1024, 512, Mh2Format::dxt5, fullMipCount(1024, 512), 3));
    textures.push_back(makeMh2Texture("pipe_d", 512, 1024, Mh2Format::dxt1, fullMipCount(512, 1024), 4));
    textures.push_back(makeMh2Texture("crate_d", 512, 512, Mh2Format::dxt5, fullMipCount(512, 512), 5));
    textures.push_back(makeMh2Texture("lamp_d", 1024, 1024, Mh2Format::dxt5, fullMipCount(1024, 1024), 6));
    return writeTcdt(textures);
}

const Sample& sample(const std::string& kind)
{
    static std::map<std::string, Sample> samples;
    auto found = samples.find(kind);
    if (found != samples.end())
        return found->second;
    Sample s;
    if (kind == "mh2_dxt_dictionary")
        s.data = dxtDictionary();
    else if (kind == "palette_indices_8bit")
        s.data = makePaletteIndices(2048, 2048, 11); // 4 MB
    else
        s.data = makeBgraImage(1024, 1024, 12); // 4 MB
    s.stream = zlibCompress(s.data, 9);
    return samples.emplace(kind, std::move(s)).first->second;
}

double threadSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Bytes per second of zlib on each kind, as measured by its benchmark.
std::map<std::string, double> zlibSpeed;

void runZlib(benchmark::State& state, const std::string& kind)
{
    const Sample& s = sample(kind);
    Bytes out(s.data.size());
    const double start = threadSeconds();
    for (auto _ : state) {
        uLongf size = static_cast<uLongf>(out.size());
        if (uncompress(out.data(), &size, s.stream.data(), static_cast<uLong>(s.stream.size())) != Z_OK ||
            size != s.data.size())
            state.SkipWithError("zlib failed");
        benchmark::DoNotOptimize(out.data());
    }
    const double bytes = static_cast<double>(state.iterations()) * s.data.size();
    zlibSpeed[kind] = bytes / (threadSeconds() - start);
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["ratio"] = static_cast<double>(s.stream.size()) / s.data.size();
}

void runInflate(benchmark::State& state, const std::string& kind)
{
    const Sample& s = sample(kind);
    Bytes out(s.data.size());
    if (inflateZlib(s.stream.data(), s.stream.size(), out.data(), out.size()) != s.data.size() || out != s.data) {
        state.SkipWithError("decoded bytes differ from the input");
        return;
    }
    const double start = threadSeconds();
    for (auto _ : state) {
        benchmark::DoNotOptimize(inflateZlib(s.stream.data(), s.stream.size(), out.data(), out.size()));
        benchmark::DoNotOptimize(out.data());
    }
    const double bytes = static_cast<double>(state.iterations()) * s.data.size();
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["ratio"] = static_cast<double>(s.stream.size()) / s.data.size();
    auto zlib = zlibSpeed.find(kind);
    if (zlib != zlibSpeed.end())
        state.counters["vs_zlib"] = bytes / (threadSeconds() - start) / zlib->second;
}

const bool registered = [] {
    for (const char* kind : {"mh2_dxt_dictionary", "palette_indices_8bit", "pixels_32bit"}) {
        benchmark::RegisterBenchmark((std::string("BM_ZlibUncompress/") + kind).c_str(), runZlib, std::string(kind))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_Inflate/") + kind).c_str(), runInflate, std::string(kind))
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
