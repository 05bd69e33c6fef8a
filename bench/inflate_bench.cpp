// Decoding speed of the deflate decoder against libdeflate and zlib on the
// same zlib streams, in bytes of output per second, over streams shaped like
// the games' compressed dictionaries: PC DXT dictionaries, PS2 dictionaries of
// 4- and 8-bit palette textures and Wii CMPR dictionaries, each compressed
// with zlib at levels 6 and 9 as the games' tools did.
//
// BM_Inflate decodes each stream alternately with Korvel and with libdeflate
// in the same iteration, so both see the same machine load; it reports
// Korvel's speed and, in the counter vs_libdeflate, Korvel's throughput as a
// multiple of libdeflate's (libdeflate_deflate_decompress on the deflate data
// inside the zlib stream, so neither checks the Adler-32). BM_ZlibUncompress
// gives zlib's speed, and BM_Inflate then also reports vs_zlib.
#include <benchmark/benchmark.h>

#include <libdeflate.h>

#include <ctime>
#include <map>
#include <memory>
#include <string>

#include "inflate/Inflator.h"
#include "tests/support/Mh2ConsoleWriter.h"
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

// A PS2 palette texture of smooth quantised noise (as the games' textures are,
// unlike the test writer's scrambled indices), its levels of 32 pixels a side
// or more swizzled.
Mh2ConsoleTexture ps2Texture(const std::string& name, uint32_t side, unsigned depth, unsigned seed)
{
    Mh2ConsoleTexture t = mh2PaletteTexture(name, side, side, depth, 0, 0, Mh2Console::ps2, seed);
    for (uint32_t s = side; s >= 8; s /= 2) {
        Bytes indices = makePaletteIndices(s, s, seed + s);
        if (depth == 4)
            for (uint8_t& i : indices)
                i >>= 4;
        if (s >= 32)
            t.swizzleBits |= 1u << t.levels.size();
        t.levels.push_back(indices);
    }
    return t;
}

Bytes ps2Dictionary(unsigned depth)
{
    // 8-bit: 2.8 MB, 4-bit: 1.4 MB.
    std::vector<Mh2ConsoleTexture> textures;
    for (unsigned i = 0; i < 8; ++i)
        textures.push_back(ps2Texture("tex" + std::to_string(i), i < 2 ? 1024 : 256, depth, 20 + i));
    return writeMh2Console(textures, Mh2Console::ps2);
}

Bytes wiiDictionary()
{
    // 1.8 MB of CMPR images with mip chains.
    std::vector<WiiTexture> textures;
    const uint32_t sides[] = {1024, 1024, 512, 512, 256, 256, 128};
    for (unsigned i = 0; i < 7; ++i) {
        WiiTexture t;
        t.name = "wii" + std::to_string(i);
        t.colour = cmprImage(sides[i], sides[i], 6, 40 + i, nullptr);
        textures.push_back(t);
    }
    return writeWii(textures);
}

const char* const kinds[] = {"pc_dxt", "ps2_palette4", "ps2_palette8", "wii_cmpr"};

const Sample& sample(const std::string& name)
{
    static std::map<std::string, Sample> samples;
    auto found = samples.find(name);
    if (found != samples.end())
        return found->second;
    static std::map<std::string, Bytes> data;
    const std::string kind = name.substr(0, name.rfind('/'));
    const int level = std::stoi(name.substr(name.rfind('/') + 2));
    Bytes& d = data[kind];
    if (d.empty()) {
        if (kind == "pc_dxt")
            d = dxtDictionary();
        else if (kind == "ps2_palette4")
            d = ps2Dictionary(4);
        else if (kind == "ps2_palette8")
            d = ps2Dictionary(8);
        else
            d = wiiDictionary();
    }
    Sample s;
    s.data = d;
    s.stream = zlibCompress(s.data, level);
    return samples.emplace(name, std::move(s)).first->second;
}

double threadSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Bytes per second of zlib on each stream, as measured by its benchmark.
std::map<std::string, double> zlibSpeed;

void runZlib(benchmark::State& state, const std::string& name)
{
    const Sample& s = sample(name);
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
    zlibSpeed[name] = bytes / (threadSeconds() - start);
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

struct Decompressor {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    ~Decompressor() { libdeflate_free_decompressor(d); }
};

void runInflate(benchmark::State& state, const std::string& name)
{
    const Sample& s = sample(name);
    Decompressor reference;
    Bytes out(s.data.size());
    // The deflate data: after the two-byte header, before the four-byte trailer.
    const unsigned char* deflate = s.stream.data() + 2;
    const size_t deflateSize = s.stream.size() - 6;
    auto decodeReference = [&] {
        size_t produced = 0;
        return libdeflate_deflate_decompress(reference.d, deflate, deflateSize, out.data(), out.size(), &produced) ==
                   LIBDEFLATE_SUCCESS &&
               produced == out.size();
    };
    if (!decodeReference() || out != s.data) {
        state.SkipWithError("libdeflate failed");
        return;
    }
    if (inflateZlib(s.stream.data(), s.stream.size(), out.data(), out.size()) != s.data.size() || out != s.data) {
        state.SkipWithError("decoded bytes differ from the input");
        return;
    }
    double korvelSeconds = 0, referenceSeconds = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        benchmark::DoNotOptimize(inflateZlib(s.stream.data(), s.stream.size(), out.data(), out.size()));
        benchmark::ClobberMemory();
        const double middle = threadSeconds();
        benchmark::DoNotOptimize(decodeReference());
        benchmark::ClobberMemory();
        const double stop = threadSeconds();
        korvelSeconds += middle - start;
        referenceSeconds += stop - middle;
        state.SetIterationTime(middle - start);
    }
    const double bytes = static_cast<double>(state.iterations()) * s.data.size();
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["ratio"] = static_cast<double>(s.stream.size()) / s.data.size();
    state.counters["vs_libdeflate"] = referenceSeconds / korvelSeconds;
    auto zlib = zlibSpeed.find(name);
    if (zlib != zlibSpeed.end())
        state.counters["vs_zlib"] = bytes / korvelSeconds / zlib->second;
}

const bool registered = [] {
    for (const char* kind : kinds)
        for (int level : {6, 9}) {
            const std::string name = std::string(kind) + "/L" + std::to_string(level);
            benchmark::RegisterBenchmark(("BM_ZlibUncompress/" + name).c_str(), runZlib, name)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_Inflate/" + name).c_str(), runInflate, name)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
        }
    return true;
}();

} // namespace
